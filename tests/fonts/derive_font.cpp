// Derives the hermetic test fonts from installed ones.
//
//   derive_font font INPUT OUTPUT --family NAME [--fs-type VALUE]
//       a copy of the single font INPUT renamed to family NAME, with OS/2
//       fsType set to VALUE (decimal or 0x-prefixed hexadecimal) when given
//   derive_font collection OUTPUT INPUT...
//       a TrueType collection of the single fonts INPUT, in that order
//
// The output appears only when it is complete: it is written beside its
// final name and renamed into place. Errors go to standard error, one line,
// with exit status 1; usage errors with exit status 2.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fonts/sfnt_edit.h"
#include "tests/fonts/sfnt_file.h"

namespace {

constexpr char kUsage[] =
    "usage: derive_font font INPUT OUTPUT --family NAME [--fs-type VALUE]\n"
    "       derive_font collection OUTPUT INPUT...\n";

class CUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

sfnt::Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw sfnt::CSfntError("cannot open " + path);
  sfnt::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw sfnt::CSfntError("cannot read " + path);
  return bytes;
}

void WriteFileAtomically(const std::string& path, const sfnt::Bytes& bytes) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(partial);
      throw sfnt::CSfntError("cannot write " + path);
    }
  }
  std::filesystem::rename(partial, path);
}

sfnt::Font ReadFont(const std::string& path) {
  try {
    return sfnt::ParseFont(ReadFile(path));
  } catch (const sfnt::CSfntError& error) {
    throw sfnt::CSfntError(path + ": " + error.what());
  }
}

std::uint16_t ParseFsType(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    throw CUsageError("--fs-type needs a 16-bit number");
  }
  return static_cast<std::uint16_t>(value);
}

void DeriveFont(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  std::optional<std::string> family;
  std::optional<std::uint16_t> fsType;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--family" || args[i] == "--fs-type") {
      if (i + 1 == args.size()) throw CUsageError(args[i] + " needs a value");
      if (args[i] == "--family") {
        family = args[++i];
      } else {
        fsType = ParseFsType(args[++i]);
      }
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2 || !family) throw CUsageError("font needs INPUT, OUTPUT and --family");
  sfnt::Font font = ReadFont(paths[0]);
  sfnt::RenameFamily(font, *family);
  if (fsType) sfnt::SetEmbeddingFlags(font, *fsType);
  WriteFileAtomically(paths[1], sfnt::WriteFont(font));
}

void DeriveCollection(const std::vector<std::string>& args) {
  if (args.size() < 2) throw CUsageError("collection needs OUTPUT and at least one INPUT");
  std::vector<sfnt::Font> fonts;
  for (std::size_t i = 1; i < args.size(); ++i) fonts.push_back(ReadFont(args[i]));
  WriteFileAtomically(args[0], sfnt::WriteCollection(fonts));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "font") {
      DeriveFont(args);
    } else if (command == "collection") {
      DeriveCollection(args);
    } else {
      throw CUsageError(command.empty() ? "no command" : "unknown command " + command);
    }
    return 0;
  } catch (const CUsageError& error) {
    std::cerr << "derive_font: " << error.what() << '\n' << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "derive_font: " << error.what() << '\n';
    return 1;
  }
}
