// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting from a player in disk mode: the songs come out named after the
// player's titles and, when asked, carry the player's tags (read back here
// with TagLib); protected songs come out untagged; the player is left as it
// was.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <fstream>
#include <string>

#include <glidepath/ipod_reader.h>

#include "core/export/export_engine.h"
#include "core/export/export_reader.h"
#include "device_fixture.h"
#include "ipod_writer.h"
#include "plist_values.h"
#include "quiet_exchange.h"
#include "usb_simulator.h"

namespace {

using device_test::TempFolder;

// Binary mode keeps the bytes free of newline translation, which an exact comparison of song files
// depends on. A file that can't be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ReadBack and the expected table fill these fields by position, so a change of their order must
// be made in both places.
struct Tags {
  std::string title, artist, album_artist, album, genre, track, disc, year;
};

Tags ReadBack(const std::string& path) {
  // The false argument makes TagLib skip the audio properties, as only the tags are compared.
  TagLib::FileRef file(path.c_str(), false);
  Tags tags;
  // An unreadable or missing file gives empty tags, so the test reports differing fields instead
  // of following a null file.
  if (file.isNull()) return tags;
  const TagLib::PropertyMap map = file.file()->properties();
  // Takes the first value of a property, or an empty string when it is absent. Passing true to
  // to8Bit asks for UTF-8, without which titles such as "夜明けの歌" would not equal the literals.
  auto value = [&map](const char* key) {
    return map.contains(key) ? map[key].front().to8Bit(true) : std::string();
  };
  tags = {value("TITLE"), value("ARTIST"),      value("ALBUMARTIST"), value("ALBUM"),
          value("GENRE"), value("TRACKNUMBER"), value("DISCNUMBER"),  value("DATE")};
  return tags;
}

// SetUp writes a player tree to disk, and ExportMusic then opens it as a device, turns its music
// list into a request and runs the engine on it. Player, work and output folders are separate, so
// the player's tree can be compared on its own.
class IpodExportTest : public testing::Test {
 protected:
  void SetUp() override {
    PodDeviceSetIpodReader(GLIDEPATH_IPOD_READER);
    content_ = demo_ipod::DemoPlayer();
    // Songs bought with copy protection keep what they are.
    for (const char* file : {"F06/PROT.m4p", "F06/BOOK.aa"}) {
      demo_ipod::PlayerTrack track;
      track.file = file;
      // Index 4 is the first letter after "F06/": 'P' in "F06/PROT.m4p" and 'B' in "F06/BOOK.aa".
      // Another file in this loop would need a new way to pick its title.
      track.title = file[4] == 'P' ? "Protected Song" : "Protected Book";
      track.kind = demo_ipod::FileKind::kM4a;
      track.file_tags = false;
      track.artist = "Someone";
      track.length_ms = 1000;
      content_.tracks.push_back(track);
    }
    std::string error;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no export runs on a
    // half-written player.
    ASSERT_TRUE(demo_ipod::WritePlayer(player_ / "player", content_, &error)) << error;
  }
  void TearDown() override { PodDeviceSetIpodReader(""); }

  ExportSummary ExportMusic(bool write_tags, const std::string& folder) {
    device_test::FolderDevice device(player_ / "player", kPodEntryTypeIpod);
    // ASSERT_EQ can't be used here, because it returns without a value and this function returns a
    // summary.
    EXPECT_EQ(device->Init(device.get(), work_.path().c_str()), 0);
    glidepath::PlistHandle music(device->GetMusicList(device.get(), 0, 0));
    ExportCatalogInfo request;
    request.type = kCategoryMusic;
    request.folder = wxString::FromUTF8(folder);
    export_reader::GetExportList(request.items, music.get());
    ExportSettings settings;
    settings.copy_rule = kCopyRuleSkip;
    settings.write_tags = write_tags;
    QuietExchange exchange;
    ExportEngine engine(device.get(), exchange, settings);
    return engine.Run(request);
  }

  demo_ipod::PlayerContent content_;
  TempFolder player_, work_, out_;
};

TEST_F(IpodExportTest, SongsTakeThePlayersTagsAndThePlayerStaysAsItWas) {
  // Taken before the device is opened, so that changes made by opening or listing the player would
  // show up too, not just those made by the copying.
  const auto before = device_test::TreeSnapshot(player_ / "player");
  const ExportSummary summary = ExportMusic(true, out_.path());
  // The 8 songs are the two protected ones added in SetUp and six from the demo player. Adding a
  // track to either changes this number in both tests.
  EXPECT_EQ(summary.exported, 8);
  EXPECT_EQ(summary.failed, 0);

  // File names are the player's title plus the extension of the stored file: F00/GPAB.mp3 comes
  // out as "Slow Tide.mp3". In the second row the artist and album artist differ, which would
  // expose the two being swapped.
  const struct {
    const char* file;
    Tags tags;
  } expected[] = {
      // Untagged on the player.
      {"Slow Tide.mp3",
       {"Slow Tide", "Ada Lindqvist", "Ada Lindqvist", "Northern Piers", "Jazz", "2", "1", "2006"}},
      {"Second Thoughts.mp3",
       {"Second Thoughts", "The Fennel Trio", "Various Artists", "Summer Sampler", "Rock", "7", "2",
        "2007"}},
      {"Café Naïve.m4a",
       {"Café Naïve", "Zoë Brontë", "Zoë Brontë", "Été à Paris", "Chanson", "1", "1", "1998"}},
      // Tagged on the player: the rest is added.
      {"夜明けの歌.m4a",
       {"夜明けの歌", "青木 陽子", "青木 陽子", "朝の光", "J-Pop", "3", "1", "2004"}},
  };
  for (const auto& song : expected) {
    SCOPED_TRACE(song.file);
    const Tags tags = ReadBack(out_ / song.file);
    EXPECT_EQ(tags.title, song.tags.title);
    EXPECT_EQ(tags.artist, song.tags.artist);
    EXPECT_EQ(tags.album_artist, song.tags.album_artist);
    EXPECT_EQ(tags.album, song.tags.album);
    EXPECT_EQ(tags.genre, song.tags.genre);
    EXPECT_EQ(tags.track, song.tags.track);
    EXPECT_EQ(tags.disc, song.tags.disc);
    EXPECT_EQ(tags.year, song.tags.year);
  }
  // Tags were asked for in this run, so identical bytes show that protected files are exempt from
  // tagging and are still renamed after their titles.
  EXPECT_EQ(Bytes(out_ / "Protected Song.m4p"),
            Bytes(player_ / "player/iPod_Control/Music/F06/PROT.m4p"));
  EXPECT_EQ(Bytes(out_ / "Protected Book.aa"),
            Bytes(player_ / "player/iPod_Control/Music/F06/BOOK.aa"));
  EXPECT_EQ(device_test::TreeSnapshot(player_ / "player"), before);
}

TEST_F(IpodExportTest, WithoutTheOptionSongsComeOutAsThePlayerHoldsThem) {
  const ExportSummary summary = ExportMusic(false, out_.path());
  EXPECT_EQ(summary.exported, 8);
  EXPECT_EQ(Bytes(out_ / "Slow Tide.mp3"),
            Bytes(player_ / "player/iPod_Control/Music/F00/GPAB.mp3"));
  // The empty title shows that the stored file carries none, so the "Slow Tide" read back in the
  // tagging test was added by the export.
  EXPECT_EQ(ReadBack(out_ / "Slow Tide.mp3").title, "");
}

}  // namespace
