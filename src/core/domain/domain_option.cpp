// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_option.h"

#include <curl/curl.h>
#include <expat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "core/events.h"
#include "core/util/zl_app_path.h"

namespace {

std::atomic<bool> g_check_running{false};

// A version file is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxVersionFileSize = 1 << 20;

const wxXmlNode* FirstElement(const wxXmlNode* node) {
  while (node != nullptr && node->GetType() != wxXML_ELEMENT_NODE) node = node->GetNext();
  return node;
}

const wxXmlNode* NextElement(const wxXmlNode* node) { return FirstElement(node->GetNext()); }

// Called by libcurl several times a second, also while nothing arrives:
// non-zero abandons the transfer.
int AbandonWhenStopped(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const StopToken*>(user)->stop_requested() ? 1 : 0;
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t length = size * count;
  if (body->size() + length > kMaxVersionFileSize) return 0;  // makes the transfer fail
  body->append(data, length);
  return length;
}

// A version file is a root holding flat records. The toolkit tears its
// document tree down with one nested call per level, so a file of a few
// hundred kilobytes nested that deep would overflow the stack; deeper than
// this, a document is not a version file.
constexpr int kMaxVersionFileDepth = 64;

struct DepthScan {
  XML_Parser parser;
  int depth = 0;
  bool too_deep = false;
};

void XMLCALL EnterElement(void* user, const XML_Char*, const XML_Char**) {
  auto* scan = static_cast<DepthScan*>(user);
  if (++scan->depth > kMaxVersionFileDepth) {
    scan->too_deep = true;
    XML_StopParser(scan->parser, XML_FALSE);
  }
}

void XMLCALL LeaveElement(void* user, const XML_Char*) { --static_cast<DepthScan*>(user)->depth; }

// Whether `bytes` is a whole XML document nested no deeper than the limit;
// the scan builds no tree.
bool IsShallowXml(const std::string& bytes) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return false;
  DepthScan scan{parser};
  XML_SetUserData(parser, &scan);
  XML_SetElementHandler(parser, EnterElement, LeaveElement);
  const bool parsed =
      XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return parsed && !scan.too_deep;
}

// Numeric value of the leading digits of one dotted component, kept as a
// digit string without leading zeros so that no length overflows.
std::string ComponentDigits(const wxString& component) {
  std::string digits;
  for (wxUniChar c : component) {
    if (c < '0' || c > '9') break;
    if (digits.empty() && c == '0') continue;
    digits += static_cast<char>(c.GetValue());
  }
  return digits;
}

int CompareComponents(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

DomainOption::DomainOption() = default;

DomainOption::DomainOption(const wxString& path) { SetFilePath(path); }

DomainOption::~DomainOption() = default;

void DomainOption::SetFilePath(const wxString& path) {
  file_path_ = path;
  init();
}

bool DomainOption::CheckIntegrity() {
  if (!wxFileExists(file_path_)) return false;
  // A broken file is reported by the empty entries, not by the toolkit's log window.
  wxLogNull quiet;
  return document_.Load(file_path_, "UTF-8") && document_.GetRoot() != nullptr;
}

bool DomainOption::init() {
  for (wxString& value : entries_) value.clear();
  if (!CheckIntegrity()) return false;
  const wxXmlNode* group = FirstElement(document_.GetRoot()->GetChildren());
  if (group == nullptr) return false;
  size_t count = 0;
  for (const wxXmlNode* item = FirstElement(group->GetChildren());
       item != nullptr && count < entries_.size(); item = NextElement(item)) {
    entries_[count++] = item->GetNodeContent().Strip(wxString::both);
  }
  return count == entries_.size();
}

const wxString& DomainOption::entry(int position) const {
  static const wxString kEmpty;
  if (position < 1 || position > static_cast<int>(entries_.size())) return kEmpty;
  return entries_[position - 1];
}

void DomainOption::StartCheckVersionNoForUpdate(WorkerGroup& workers, ReportLink report) {
  // One check at a time: repeated clicks while a request runs would only
  // stack up the same answer.
  if (g_check_running.exchange(true)) return;
  const wxString& file = entry(kUpdateFile);
  // The worker gets plain bytes: nothing it holds is shared with the window thread.
  std::string url = file.empty() ? std::string() : (file + "-update.xml").utf8_string();
  const bool started =
      workers.Start([url = std::move(url), report = std::move(report)](const StopToken& stop) {
        const std::string version =
            url.empty()
                ? std::string()
                : FetchVersionNo(wxString::FromUTF8(url), kRequestTimeout, stop).utf8_string();
        // Free before the answer goes, so that a click right after it checks again.
        g_check_running = false;
        if (stop.stop_requested()) return;
        // The event's text is made here from those bytes and belongs to the
        // event alone.
        auto* event = new wxCommandEvent(wxEVT_CHECK_FOR_UPDATE, 0);
        event->SetString(wxString::FromUTF8(version));
        report.Queue(event);
      });
  if (!started) g_check_running = false;
}

bool DomainOption::ReadHttpURL(const wxString& url, std::string* body,
                               std::chrono::milliseconds timeout, const StopToken& stop) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  body->clear();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  const std::string address = url.utf8_string();
  const std::string agent =
      (ZLAppPath::GetWholeProductAlias() + "/" GLIDEPATH_VERSION).utf8_string();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbandonWhenStopped);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) body->clear();
  return result == CURLE_OK;
}

wxString DomainOption::CreateXmlFromInputStream(wxInputStream& stream) {
  std::string bytes;
  char block[4096];
  while (bytes.size() <= kMaxVersionFileSize && stream.Read(block, sizeof block).LastRead() > 0) {
    bytes.append(block, stream.LastRead());
  }
  if (bytes.size() > kMaxVersionFileSize || !IsShallowXml(bytes)) return wxString();
  wxMemoryInputStream checked(bytes.data(), bytes.size());
  wxXmlDocument document;
  wxLogNull quiet;
  if (!document.Load(checked, "UTF-8")) return wxString();
  return GetVersionNo(document, ZLAppPath::GetWholeProductAlias());
}

wxString DomainOption::FetchVersionNo(const wxString& url, std::chrono::milliseconds timeout,
                                      const StopToken& stop) {
  std::string body;
  if (!ReadHttpURL(url, &body, timeout, stop)) return wxString();
  wxMemoryInputStream stream(body.data(), body.size());
  return CreateXmlFromInputStream(stream);
}

wxString DomainOption::GetVersionNo(const wxXmlDocument& document, const wxString& name) {
  wxString version;
  const wxXmlNode* root = document.IsOk() ? document.GetRoot() : nullptr;
  if (root == nullptr) return version;
  for (const wxXmlNode* record = FirstElement(root->GetChildren()); record != nullptr;
       record = NextElement(record)) {
    for (const wxXmlAttribute* attribute = record->GetAttributes(); attribute != nullptr;
         attribute = attribute->GetNext()) {
      if (attribute->GetValue() != name) continue;
      if (const wxXmlAttribute* next = attribute->GetNext()) version = next->GetValue();
      break;
    }
  }
  return version;
}

int DomainOption::CompareVersion(const wxString& first, const wxString& second) {
  const wxArrayString a = wxSplit(first, '.', '\0');
  const wxArrayString b = wxSplit(second, '.', '\0');
  // A missing component counts as 0: "2.2" equals "2.2.0".
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? ComponentDigits(a[i]) : std::string();
    const std::string y = i < b.size() ? ComponentDigits(b[i]) : std::string();
    if (const int order = CompareComponents(x, y)) return order;
  }
  return 0;
}
