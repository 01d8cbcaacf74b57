// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_option.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/sstream.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"
#include "loopback_http_server.h"
#include "support/test_support.h"

namespace {

using glidepath_test::LoopbackHttpServer;
using std::chrono::milliseconds;

// Checks how option entries are read from a file, how a version is picked out of XML and compared,
// and how it is fetched over HTTP and HTTPS. The parsing tests feed literal tables to
// DomainOption, while the fetch tests use real sockets: a loopback server in this process, or a
// Python child for TLS. A fetch that fails is expected to give an empty version, so one string
// comparison covers good and bad answers. The last test runs the check on a WorkerGroup and has to
// process wx's pending events before it can say that nothing was reported.
wxXmlDocument Parse(const std::string& xml) {
  wxStringInputStream stream(wxString::FromUTF8(xml));
  wxXmlDocument document;
  EXPECT_TRUE(document.Load(stream, "UTF-8")) << xml;
  return document;
}

// Even an incomplete file keeps what it has: with four entries init answers false, yet entries 1
// to 4 are readable and 5 and 6 are empty.
TEST(DomainOptionTest, UrlFileEntriesAreReadByPosition) {
  const struct {
    const char* name;
    std::string content;  // empty: no file at all
    bool complete;
    std::array<const char*, 6> entries;
  } cases[] = {
      {"all six",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><option><url><a>help</a><b>home</b>"
       "<c>support</c><d>news</d><e>https://h/v</e><f>https://h/dl</f></url></option>",
       true,
       {"help", "home", "support", "news", "https://h/v", "https://h/dl"}},
      {"names are not checked, comments and blanks are skipped",
       "<?xml version=\"1.0\"?>\n<x>\n  <!-- first -->\n  <y>\n    <z> one </z>\n"
       "    <!-- two --><z>2</z><q>3</q><q>4</q><q>5</q><q>6</q><q>7</q>\n  </y>\n  <y/>\n</x>",
       true,
       {"one", "2", "3", "4", "5", "6"}},
      {"entries five and six missing",
       "<o><u><a>h</a><b>m</b><c>s</c><d>n</d></u></o>",
       false,
       {"h", "m", "s", "n", "", ""}},
      {"only the first group counts",
       "<o><u><a>h</a></u><u><a>x</a><b>y</b><c>z</c><d>w</d><e>v</e><f>t</f></u></o>",
       false,
       {"h", "", "", "", "", ""}},
      {"not XML", "<o><u><a>h</a>", false, {"", "", "", "", "", ""}},
      {"root without a group", "<o>text</o>", false, {"", "", "", "", "", ""}},
      {"no file", "", false, {"", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString path = glidepath_test::MakeTempFolder() + "/option.cfg";
    // The last case leaves the path without a file, so init meets a missing file there, not an
    // empty one.
    if (!c.content.empty()) glidepath_test::WriteFile(path, c.content);
    DomainOption option(path);
    EXPECT_EQ(option.init(), c.complete);
    for (int position = 1; position <= 6; ++position) {
      // Positions count from 1 and the table from 0, hence the shift by one.
      EXPECT_EQ(option.entry(position).utf8_string(), c.entries[position - 1]) << position;
    }
    // Positions outside 1 to 6 answer with an empty string. The second case has seven elements in
    // its group, so entry 7 being empty there shows that the surplus one is not handed out.
    EXPECT_EQ(option.entry(0), "");
    EXPECT_EQ(option.entry(7), "");
  }
}

// In the second case the product name is the value of y, so the next attribute, x, gives "3.0"; w
// comes later and is ignored. A record whose name has no attribute after it gives nothing and
// leaves an earlier result in place.
TEST(DomainOptionTest, VersionIsTheAttributeAfterTheExactProductName) {
  const struct {
    const char* name;
    std::string xml;
    const char* version;
  } cases[] = {
      {"one record", "<v><p a=\"Ardentix Glidepath\" b=\"2.2.6\"/></v>", "2.2.6"},
      {"attribute names are ignored, order decides",
       "<v><p z=\"other\" y=\"Ardentix Glidepath\" x=\"3.0\" w=\"9.9\"/></v>", "3.0"},
      {"later record wins",
       "<v><p a=\"Ardentix Glidepath\" b=\"2.2.6\"/><p a=\"Ardentix Glidepath\" b=\"2.2.7\"/></v>",
       "2.2.7"},
      {"other products are skipped",
       "<v><p a=\"Ardentix Glidepath\" b=\"2.2.6\"/><p a=\"Other\" b=\"9.0\"/></v>", "2.2.6"},
      {"name in the last attribute gives nothing",
       "<v><p a=\"2.2.9\" b=\"Ardentix Glidepath\"/></v>", ""},
      {"a record that gives nothing keeps the earlier version",
       "<v><p a=\"Ardentix Glidepath\" b=\"2.2.6\"/><p a=\"Ardentix Glidepath\"/></v>", "2.2.6"},
      {"plus signs for blanks do not match", "<v><p a=\"Ardentix+Glidepath\" b=\"2.2.6\"/></v>",
       ""},
      {"case matters", "<v><p a=\"ardentix glidepath\" b=\"2.2.6\"/></v>", ""},
      {"blanks matter", "<v><p a=\" Ardentix Glidepath\" b=\"2.2.6\"/></v>", ""},
      {"no records", "<v/>", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DomainOption::GetVersionNo(Parse(c.xml), "Ardentix Glidepath").utf8_string(),
              c.version)
        << c.name;
  }
  // A default document has no root element, and that too must give an empty version.
  EXPECT_EQ(DomainOption::GetVersionNo(wxXmlDocument(), "Ardentix Glidepath"), "");
}

// As numbers 10 is above 9, where text would put "2.2.10" before "2.2.9". A missing component
// counts as zero, so "2.2" equals "2.2.0". The last pair has components of more than 20 digits,
// too long for a 64-bit integer, and they must still differ.
TEST(DomainOptionTest, VersionsCompareComponentByComponentAsNumbers) {
  const struct {
    const char* first;
    const char* second;
    int order;
  } cases[] = {
      {"2.2.5", "2.2.6", -1}, {"2.2.5", "2.2.5", 0},
      {"2.2.10", "2.2.9", 1}, {"10.0", "9.9", 1},
      {"2.2", "2.2.0", 0},    {"2.2.5", "2.2.5.1", -1},
      {"2.2.05", "2.2.5", 0}, {"3", "2.99.99", 1},
      {"2.3.0", "2.2.99", 1}, {"2.2.99999999999999999999999", "2.2.99999999999999999999998", 1},
  };
  for (const auto& c : cases) {
    const int order = DomainOption::CompareVersion(c.first, c.second);
    const int reverse = DomainOption::CompareVersion(c.second, c.first);
    // Reduces the result to -1, 0 or 1, because the tests rely on the sign and not on the size of
    // the number.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.first << " vs " << c.second;
    // Swapping the arguments must flip the sign, so every row also checks the comparison the other
    // way round.
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.second << " vs " << c.first;
  }
}

// Also served with status 404 and 500 and over TLS. Its record is good, so an empty version in
// those cases comes from refusing the answer, not from a missing record.
const char kNewer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<versions>\n"
    "  <product name=\"Ardentix Glidepath\" version=\"2.2.6\"/>\n</versions>\n";
// Has no XML declaration, and the fetch must still return its version as it stands.
const char kSame[] =
    "<versions><product name=\"Ardentix Glidepath\" version=\"2.2.5\"/></versions>";

TEST(DomainOptionTest, FetchesTheVersionFromAnHttpServer) {
  LoopbackHttpServer server;
  server.Serve("/newer-update.xml", {200, kNewer});
  server.Serve("/same-update.xml", {200, kSame});
  server.Serve("/broken-update.xml", {200, "<versions><product name="});
  server.Serve("/missing-update.xml", {404, kNewer});
  server.Serve("/error-update.xml", {500, kNewer});
  server.Serve("/other-update.xml", {200, "<v><p a=\"Other\" b=\"1.0\"/></v>"});
  // Accepts the request and sends nothing, so the fetch has to end by its own time limit.
  server.Serve("/silent-update.xml", {200, "", true});
  // Nesting below the records is allowed; a file that nests far deeper than
  // any version file, closed or not, is no answer (and must not bring the
  // program down while its tree is built or torn down).
  const std::string record = "<p a=\"Ardentix Glidepath\" b=\"2.2.6\"/>";
  auto repeat = [](const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  };
  // Thirty closed levels inside the record are accepted, and its version is still found.
  server.Serve("/nested-update.xml",
               {200, "<v><p a=\"Ardentix Glidepath\" b=\"2.2.6\">" + repeat("<x>", 30) +
                         repeat("</x>", 30) + "</p></v>"});
  // The good record comes before the nesting, so an empty version shows that the whole answer was
  // refused. The tags alone make 145000 * 7 = 1015000 bytes.
  server.Serve("/deep-update.xml",
               {200, "<v>" + record + repeat("<a>", 145000) + repeat("</a>", 145000) + "</v>"});
  server.Serve("/unclosed-update.xml", {200, "<v>" + record + repeat("<a>", 300000)});
  const struct {
    std::string url;
    const char* version;
  } cases[] = {
      {server.Url("/newer-update.xml"), "2.2.6"},
      {server.Url("/same-update.xml"), "2.2.5"},
      {server.Url("/broken-update.xml"), ""},
      {server.Url("/missing-update.xml"), ""},
      {server.Url("/error-update.xml"), ""},
      {server.Url("/other-update.xml"), ""},
      {server.Url("/silent-update.xml"), ""},
      {server.Url("/nested-update.xml"), "2.2.6"},
      {server.Url("/deep-update.xml"), ""},
      {server.Url("/unclosed-update.xml"), ""},
      {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x-update.xml",
       ""},
      {"file:///etc/hostname", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The silent path uses up the 500 ms.
    EXPECT_EQ(
        DomainOption::FetchVersionNo(wxString::FromUTF8(c.url), milliseconds(500)).utf8_string(),
        c.version)
        << c.url;
  }
}

// A server whose certificate nobody vouches for must not be believed.
TEST(DomainOptionTest, RefusesAnHttpsServerWithAnUntrustedCertificate) {
  if (!wxFileName::FileExists("/usr/bin/python3") || !wxFileName::FileExists("/usr/bin/openssl")) {
    GTEST_SKIP() << "needs /usr/bin/python3 and /usr/bin/openssl";
  }
  const std::string folder = glidepath_test::MakeTempFolder().utf8_string();
  const std::string make_cert =
      "/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
      folder + "/key.pem -out " + folder + "/cert.pem 2>/dev/null";
  ASSERT_EQ(std::system(make_cert.c_str()), 0);
  glidepath_test::WriteFile(folder + "/v-update.xml", kNewer);
  // The script takes a free port, prints it and serves one request. The flush matters because
  // Python buffers output that goes to a pipe.
  glidepath_test::WriteFile(folder + "/serve.py",
                            "import http.server, ssl, sys, os\n"
                            "os.chdir(sys.argv[1])\n"
                            "httpd = http.server.HTTPServer(('127.0.0.1', 0),"
                            " http.server.SimpleHTTPRequestHandler)\n"
                            "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                            "context.load_cert_chain('cert.pem', 'key.pem')\n"
                            "httpd.socket = context.wrap_socket(httpd.socket, server_side=True)\n"
                            "print(httpd.server_address[1], flush=True)\n"
                            "httpd.handle_request()\n");
  FILE* pipe = popen(("/usr/bin/python3 " + folder + "/serve.py " + folder).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int port = 0;
  // Blocks until the child prints its port, which it does once its socket is listening, so the
  // fetch cannot come too early.
  ASSERT_EQ(fscanf(pipe, "%d", &port), 1);
  const wxString url = wxString::Format("https://127.0.0.1:%d/v-update.xml", port);
  EXPECT_EQ(DomainOption::FetchVersionNo(url, milliseconds(5000)).utf8_string(), "");
  // The refused handshake ended the server's one request.
  pclose(pipe);
}

// The owner's end while the server holds its answer back: the request is
// abandoned at once, not after the time limit, and nothing is reported.
TEST(DomainOptionTest, TheCheckIsAbandonedWhenItsOwnerGoes) {
  LoopbackHttpServer server;
  server.Serve("/held-update.xml", {200, "", true});
  const wxString file = glidepath_test::MakeTempFolder() + "/option.cfg";
  // The held path on the server is the fifth entry with "-update.xml" added.
  glidepath_test::WriteFile(file, "<o><u><a>h</a><b>m</b><c>s</c><d>n</d><e>" +
                                      server.Url("/held") + "</e><f>d</f></u></o>");
  std::vector<std::string> answers;
  wxEvtHandler window;
  window.Bind(wxEVT_CHECK_FOR_UPDATE, [&answers](wxCommandEvent& event) {
    answers.push_back(event.GetString().utf8_string());
  });
  ReportTarget target(&window);
  auto owner = std::make_unique<WorkerGroup>("test update check");
  // The DomainOption is a temporary that is gone after this statement, so the running check must
  // not depend on it.
  DomainOption(file).StartCheckVersionNoForUpdate(*owner, target.link());
  // Makes sure the owner goes in the middle of a request and not before it was sent.
  ASSERT_TRUE(server.WaitForRequests(1));
  const auto start = std::chrono::steady_clock::now();
  owner.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, DomainOption::kRequestTimeout);
  // Events queued for the window are delivered here; without this a late report would go
  // unnoticed.
  wxAppConsole::GetInstance()->ProcessPendingEvents();
  EXPECT_TRUE(answers.empty());
  // Answers and closes the held connection, whose client has already left.
  server.ReleaseHeld({200, kNewer});
}

}  // namespace
