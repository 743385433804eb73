// The font catalogue behind the GDI font calls: answers kept for the life of
// a fontconfig configuration are the answers a fresh configuration gives,
// and a change of configuration is seen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/gdi/font_queries.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// The environment variable that fontconfig reads to find its configuration file; the tests swap it
// with CScopedEnvironment.
constexpr char kConfigurationSetting[] = "FONTCONFIG_FILE";

// A folder of its own for one test, removed afterwards.
class CTemporaryFolder {
 public:
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so afterwards pattern holds the
  // path of the folder it created.
  CTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "xpswm-catalogue-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~CTemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  CTemporaryFolder(const CTemporaryFolder&) = delete;
  CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Writes a configuration that lists the fonts of one folder.
fs::path WriteConfiguration(const fs::path& folder, const fs::path& fonts, int rescanSeconds) {
  fs::create_directories(fonts);
  const fs::path file = folder / "fonts.conf";
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << fonts.string() << "</dir>\n  <cachedir>"
      << (folder / "cache").string() << "</cachedir>\n  <rescan><int>" << rescanSeconds
      << "</int></rescan>\n</fontconfig>\n";
  return file;
}

void AddFont(const fs::path& fonts, const std::string& fileName) {
  // copy_file throws if the target already exists, so each font can be added only once per folder.
  fs::copy_file(hermetic_fonts::FontFile(fileName), fonts / fileName);
}

struct Listed {
  std::u16string face;
  std::u16string style;
  DWORD ntmFlags = 0;
  DWORD fontType = 0;

  bool operator==(const Listed& other) const = default;
};

// Lets gtest print a Listed in failure messages. It narrows UTF-16 one code unit at a time, which
// is readable for ASCII names.
void PrintTo(const Listed& listed, std::ostream* out) {
  *out << std::string(listed.face.begin(), listed.face.end()) << " " << listed.ntmFlags << " " << listed.fontType;
}

// Each callback appends one entry and returns 1, so enumeration goes on to the next font. The
// casts follow the GDI convention of passing ENUMLOGFONTEXW and NEWTEXTMETRICW.
int CollectFamily(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM parameter) {
  auto& families = *reinterpret_cast<std::vector<Listed>*>(parameter);
  families.push_back(Listed{logFont->lfFaceName, reinterpret_cast<const ENUMLOGFONTEXW*>(logFont)->elfStyle,
                            static_cast<const NEWTEXTMETRICW&>(*metrics).ntmFlags, fontType});
  return 1;
}

const Listed kLiberationSansRegular{hermetic_fonts::kLiberationSans, u"Regular", NTM_REGULAR, TRUETYPE_FONTTYPE};
const Listed kDejaVuSansBook{hermetic_fonts::kDejaVuSans, u"Book", NTM_REGULAR, TRUETYPE_FONTTYPE};

// Every family, or the faces of one, as the enumeration reports them.
std::vector<Listed> Enumerate(HDC dc, const std::u16string& family = u"") {
  // DEFAULT_CHARSET with an empty face name asks for every family, while a name asks for that
  // family's faces. Copying at most LF_FACESIZE - 1 units into the zeroed request keeps the name
  // terminated.
  LOGFONTW request{};
  request.lfCharSet = DEFAULT_CHARSET;
  family.copy(request.lfFaceName, LF_FACESIZE - 1);
  std::vector<Listed> families;
  EXPECT_NE(EnumFontFamiliesExW(dc, &request, CollectFamily, reinterpret_cast<LPARAM>(&families), 0), 0)
      << "last error " << GetLastError();
  return families;
}

// What a request realises as, as far as a caller can see it: the names and
// metrics, the advance of a glyph and the font's bytes.
struct Realisation {
  RealisedFace face;
  LONG height = 0;
  ABC widths{};
  DWORD fileSize = 0;
  std::vector<BYTE> head;

  bool operator==(const Realisation& other) const {
    return face.faceName == other.face.faceName && face.familyName == other.face.familyName &&
           face.fsType == other.face.fsType && face.fsSelection == other.face.fsSelection &&
           face.weight == other.face.weight && height == other.height && widths.abcA == other.widths.abcA &&
           widths.abcB == other.widths.abcB && widths.abcC == other.widths.abcC && fileSize == other.fileSize &&
           head == other.head;
  }
};

Realisation RealiseFully(HDC dc, const LOGFONTW& request) {
  Realisation result;
  result.face = Realise(dc, request);
  const HFONT font = CreateFontIndirectW(&request);
  if (!font) return result;
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
  result.height = metrics.tmHeight;
  // The same glyph index is measured in every font, so the widths can be compared between runs.
  const WORD glyph = 36;
  EXPECT_TRUE(GetCharABCWidthsI(dc, 0, 1, &glyph, &result.widths));
  // Table 0 with a null buffer and size 0 asks for the size of the whole font file.
  result.fileSize = GetFontData(dc, 0, 0, nullptr, 0);
  result.head.resize(64);
  // The head table is 54 bytes long, so a request for 64 must return 54.
  EXPECT_EQ(GetFontData(dc, 0x64616568 /* "head" */, 0, result.head.data(), 64), 54u);
  // Restores the previous selection before deleting the font, so the context is never left holding
  // a deleted font.
  SelectObject(dc, previous);
  DeleteObject(font);
  return result;
}

// Covers an exact name, a bold italic request, a name in mixed case, a name nobody has, a
// collection member, a bold request for a face with only a regular style, and a larger height.
std::vector<LOGFONTW> Requests() {
  std::vector<LOGFONTW> requests = {
      FontRequest(hermetic_fonts::kDejaVuSans),
      FontRequest(hermetic_fonts::kLiberationSans, FW_BOLD, true),
      FontRequest(u"LIBERATION sans"),
      FontRequest(u"No Such Face", FW_BOLD),
      FontRequest(hermetic_fonts::kCollectionB),
      FontRequest(hermetic_fonts::kRegularOnly, FW_BOLD),
  };
  LOGFONTW larger = FontRequest(hermetic_fonts::kDejaVuSans);
  larger.lfHeight = -48;
  requests.push_back(larger);
  return requests;
}

struct Answers {
  std::vector<Realisation> realisations;
  std::vector<Listed> families;
  std::vector<Listed> liberation;
  LOGFONTW iconTitle{};

  // The icon-title font is compared by face name only.
  bool operator==(const Answers& other) const {
    return realisations == other.realisations && families == other.families && liberation == other.liberation &&
           std::u16string(iconTitle.lfFaceName) == other.iconTitle.lfFaceName;
  }
};

Answers Ask(HDC dc) {
  Answers answers;
  for (const LOGFONTW& request : Requests()) answers.realisations.push_back(RealiseFully(dc, request));
  answers.families = Enumerate(dc);
  answers.liberation = Enumerate(dc, u"liberation SANS");
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), &answers.iconTitle, 0));
  return answers;
}

std::string HermeticConfiguration() {
  const char* file = std::getenv(kConfigurationSetting);
  EXPECT_NE(file, nullptr);
  // Returns an empty path after the failed expectation, so the test goes on and fails with a
  // readable message.
  return file ? file : "";
}

// A copy of the test configuration under another name is a configuration
// never seen before: everything is asked of fontconfig and FreeType again.
TEST(FontCatalogueTest, KeptAnswersAreThoseOfAFreshConfiguration) {
  CTemporaryFolder folder;
  const fs::path copy = folder.Path() / "copy.conf";
  fs::copy_file(HermeticConfiguration(), copy);
  CTestDisplay display;

  Answers fresh;
  {
    // Under the copy's new path the answers come from a fresh configuration. Outside this block
    // they come from the one the process keeps.
    CScopedEnvironment setting(kConfigurationSetting, copy.c_str());
    fresh = Ask(display.Get());
  }
  const Answers kept = Ask(display.Get());
  // The second round must be answered from what the first round kept.
  const Answers keptAgain = Ask(display.Get());
  ASSERT_EQ(fresh.realisations.size(), Requests().size());
  EXPECT_EQ(fresh.realisations[0].face.faceName, hermetic_fonts::kDejaVuSans);
  EXPECT_GT(fresh.families.size(), 10u);
  // The hermetic fonts are expected to hold four Liberation Sans faces.
  EXPECT_EQ(fresh.liberation.size(), 4u);
  EXPECT_TRUE(kept == fresh);
  EXPECT_TRUE(keptAgain == fresh);
}

TEST(FontCatalogueTest, ChangingTheConfigurationFileChangesTheFonts) {
  CTemporaryFolder folder;
  const fs::path fonts = folder.Path() / "fonts";
  // A 30-second rescan interval, so no rescan happens during the test.
  const fs::path configuration = WriteConfiguration(folder.Path(), fonts, 30);
  AddFont(fonts, "LiberationSans-Regular.ttf");
  CTestDisplay display;

  const std::u16string before = Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName;
  {
    CScopedEnvironment setting(kConfigurationSetting, configuration.c_str());
    EXPECT_EQ(Enumerate(display.Get()), std::vector<Listed>{kLiberationSansRegular});
    // With only Liberation Sans in the folder, a request for DejaVu Sans falls back to it.
    EXPECT_EQ(Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName,
              hermetic_fonts::kLiberationSans);
  }
  EXPECT_EQ(before, hermetic_fonts::kDejaVuSans);
  // Once the setting is restored, the usual configuration answers again.
  EXPECT_EQ(Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName, hermetic_fonts::kDejaVuSans);
  EXPECT_GT(Enumerate(display.Get()).size(), 1u);
}

TEST(FontCatalogueTest, ConfigurationThatCannotBeLoadedHasNoFonts) {
  CTemporaryFolder folder;
  CTestDisplay display;
  {
    CScopedEnvironment setting(kConfigurationSetting, (folder.Path() / "missing.conf").c_str());
    const LOGFONTW request = FontRequest(hermetic_fonts::kDejaVuSans);
    SetLastError(0);
    // Both creation and enumeration fail with ERROR_FILE_NOT_FOUND, and the icon-title query fails
    // too.
    EXPECT_EQ(CreateFontIndirectW(&request), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::vector<Listed> families;
    SetLastError(0);
    EXPECT_EQ(EnumFontFamiliesExW(display.Get(), &request, CollectFamily, reinterpret_cast<LPARAM>(&families), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(families.empty());
    LOGFONTW iconTitle{};
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW), &iconTitle, 0));
  }
  EXPECT_EQ(Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName, hermetic_fonts::kDejaVuSans);
}

// The configuration checks its files once a second here; a font added to
// its folder is found once a check has run.
TEST(FontCatalogueTest, FontAddedToTheConfigurationIsFoundAtTheNextCheck) {
  CTemporaryFolder folder;
  const fs::path fonts = folder.Path() / "fonts";
  const fs::path configuration = WriteConfiguration(folder.Path(), fonts, 1);
  AddFont(fonts, "LiberationSans-Regular.ttf");
  CScopedEnvironment setting(kConfigurationSetting, configuration.c_str());
  CTestDisplay display;
  ASSERT_EQ(Enumerate(display.Get()), std::vector<Listed>{kLiberationSansRegular});
  ASSERT_EQ(Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName,
            hermetic_fonts::kLiberationSans);

  AddFont(fonts, "DejaVuSans.ttf");
  // 1100 ms waits just past the one-second rescan interval.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Enumerate(display.Get()),
            (std::vector<Listed>{kDejaVuSansBook, kLiberationSansRegular}));
  EXPECT_EQ(Realise(display.Get(), FontRequest(hermetic_fonts::kDejaVuSans)).faceName, hermetic_fonts::kDejaVuSans);
}

// Filters of several jobs may run in one process, each on a thread of its
// own: they share the catalogue and get the answers one thread gets.
TEST(FontCatalogueTest, ThreadsGetTheAnswersOfOneThread) {
  CTestDisplay display;
  const Answers alone = Ask(display.Get());
  constexpr int kThreads = 4;
  std::vector<Answers> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&answers, t] {
      CTestDisplay own;
      // Three rounds per thread, so later rounds read answers that were kept while other threads
      // may still be filling them in.
      for (int round = 0; round < 3; ++round) answers[t] = Ask(own.Get());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Every thread's final answers must equal those of the single thread before it.
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(answers[t] == alone) << "thread " << t;
}

}  // namespace
