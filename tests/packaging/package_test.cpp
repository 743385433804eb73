// The installation: every piece in its FHS place under /usr, the same in
// the Debian package as from `cmake --install`, and the installed programs
// finding the module in the library directory (not beside them).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"

namespace {

namespace fs = std::filesystem;

// The exact set of files an installation must hold, relative to the install root. XPSWM_LIBDIR
// comes from the build, so the module's expected place follows the build's library directory.
// Comparing whole sets catches both missing and extra files.
const std::set<std::string>& ExpectedFiles() {
  static const std::set<std::string> files = {
      "usr/bin/xps-watermark",
      std::string("usr/") + XPSWM_LIBDIR + "/libxpswatermark.so",
      "usr/lib/cups/filter/xpswatermark",
      "usr/share/cups/mime/xpswatermark.convs",
      "usr/share/cups/mime/xpswatermark.types",
      "usr/share/man/man1/xps-watermark.1.gz",
  };
  return files;
}

// The files (not folders) below root, relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  // Paths are made relative to root so that sets from different temporary roots compare equal;
  // directories are skipped, so empty folders don't count.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// The installed command and CUPS filter stamp a job, the module found in
// the library directory of the installation they belong to.
void ExpectInstalledProgramsRun(const std::string& root) {
  // The module must not sit beside the programs, or the later check could not show that it was
  // found in the library directory.
  ASSERT_FALSE(fs::exists(root + "/usr/bin/libxpswatermark.so"));
  const ProcessResult command =
      RunProcess({root + "/usr/bin/xps-watermark", "--text", "DRAFT", XPSWM_SAMPLE, root + "/out.xps"});
  EXPECT_EQ(command.exitStatus, 0) << command.err;
  EXPECT_TRUE(fs::exists(root + "/out.xps"));
  // The arguments follow the CUPS filter convention: job id, user, title, copies, options, then
  // the input file. The job comes out on standard output, where "PK" is how a ZIP file begins.
  const ProcessResult filter = RunProcess({root + "/usr/lib/cups/filter/xpswatermark", "1", "alice", "title", "1",
                                           "watermark-text=DRAFT", XPSWM_SAMPLE});
  EXPECT_EQ(filter.exitStatus, 0) << filter.err;
  EXPECT_TRUE(filter.out.starts_with("PK"));
  const std::string marker = "DEBUG: filter module ";
  const std::size_t line = filter.err.find(marker);
  ASSERT_NE(line, std::string::npos) << filter.err;
  const std::size_t start = line + marker.size();
  // The module path runs from after the marker to the end of that line. With no newline, find
  // returns npos and substr takes the rest of the output.
  const std::string used = filter.err.substr(start, filter.err.find('\n', start) - start);
  // fs::equivalent compares the files themselves, not how their paths are spelled, so a path
  // containing .. or a symlink still matches.
  EXPECT_TRUE(fs::equivalent(used, root + "/usr/" + XPSWM_LIBDIR + "/libxpswatermark.so")) << used;
}

TEST(Installation, PutsEveryPieceInItsPlace) {
  CTempDir dir;
  // DESTDIR places the install under root while the prefix stays /usr, so files land in root/usr.
  const ProcessResult install = RunProcess({"cmake", "--install", XPSWM_BUILD_DIR, "--prefix", "/usr"},
                                           {{"DESTDIR", dir.Path("root")}});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  EXPECT_EQ(FilesBelow(dir.Path("root")), ExpectedFiles());
  ExpectInstalledProgramsRun(dir.Path("root"));
  // The manual is well-formed for man.
  const ProcessResult man =
      RunProcess({"man", "--warnings", "-l", dir.Path("root/usr/share/man/man1/xps-watermark.1.gz")},
                 {{"MANPAGER", "cat"}, {"MANWIDTH", "80"}});
  // MANPAGER cat keeps man from waiting on a pager, and an empty standard error means --warnings
  // reported nothing.
  EXPECT_EQ(man.exitStatus, 0);
  EXPECT_EQ(man.err, "");
  EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
}

TEST(Installation, TheDebianPackageHoldsTheSameFilesAndRuns) {
  CTempDir dir;
  const ProcessResult pack = RunProcess(
      {"cpack", "-G", "DEB", "--config", std::string(XPSWM_BUILD_DIR) + "/CPackConfig.cmake", "-B", dir.Path("pkg")});
  ASSERT_EQ(pack.exitStatus, 0) << pack.out << pack.err;
  std::string package;
  // If several .deb files were produced, the last one listed is taken.
  for (const auto& entry : fs::directory_iterator(dir.Path("pkg"))) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_FALSE(package.empty()) << pack.out;
  // dpkg-deb -f prints only the named control fields, which are then searched for the package name
  // and the libcups2 dependency.
  const ProcessResult depends = RunProcess({"dpkg-deb", "-f", package, "Package", "Depends"});
  ASSERT_EQ(depends.exitStatus, 0) << depends.err;
  EXPECT_NE(depends.out.find("Package: xps-watermark"), std::string::npos) << depends.out;
  EXPECT_NE(depends.out.find("libcups2"), std::string::npos) << depends.out;
  // Extracting the package gives the same layout as the install test, so the same checks apply.
  const ProcessResult extract = RunProcess({"dpkg-deb", "-x", package, dir.Path("root")});
  ASSERT_EQ(extract.exitStatus, 0) << extract.err;
  EXPECT_EQ(FilesBelow(dir.Path("root")), ExpectedFiles());
  ExpectInstalledProgramsRun(dir.Path("root"));
}

}  // namespace
