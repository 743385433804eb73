/*
 * Checks how a 16-byte key is taken from the GUID in a font part's name, how the first 32 bytes of
 * a part are XORed with that key, and a stream source that applies the XOR while reading, can be
 * rewound, and undoes its own work.
 */
#include "host/package/font_obfuscation.h"

#include <gtest/gtest.h>

#include "tests/host/support/test_package.h"

namespace {

TEST(FontObfuscationKey, ComesFromTheGuidThatNamesThePart) {
  const std::optional<FontObfuscationKey> key =
      FontObfuscationKeyOf("/Resources/00112233-4455-6677-8899-AabBCcDdEeFf.odttf");
  ASSERT_TRUE(key);
  // Byte i is expected to equal 0x11 times i, so the hex digits are read in their written order
  // and upper and lower case give the same bytes; the braced, all-capitals form yields the same
  // key.
  for (int i = 0; i < 16; ++i) EXPECT_EQ((*key)[i], 0x11 * i) << i;
  EXPECT_EQ(FontObfuscationKeyOf("/{00112233-4455-6677-8899-AABBCCDDEEFF}.odttf"), key);
}

TEST(FontObfuscationKey, IsNoneForANameWithoutAGuid) {
  // Refused names: no GUID at all, groups of the wrong lengths, a group one digit short, a non-hex
  // digit G, and a group one digit too long.
  for (const char* name : {"/Resources/DejaVuSans.odttf", "/0011223344556677-8899-AABB-CCDDEEFF00.odttf",
                           "/00112233-4455-6677-8899-AABBCCDDEEF.odttf", "/00112233-4455-6677-8899-AABBCCDDEEFG.odttf",
                           "/00112233-4455-6677-8899-AABBCCDDEEFF0.odttf"}) {
    EXPECT_FALSE(FontObfuscationKeyOf(name)) << name;
  }
}

TEST(FontObfuscation, XorsTheFirst32BytesWithTheKeyReversed) {
  const FontObfuscationKey key = *FontObfuscationKeyOf("/00112233-4455-6677-8899-AABBCCDDEEFF.odttf");
  std::vector<BYTE> data(40, 0);
  // In three pieces, as a stream delivers it.
  ApplyFontObfuscation(key, 0, data.data(), 7);
  ApplyFontObfuscation(key, 7, data.data() + 7, 13);
  ApplyFontObfuscation(key, 20, data.data() + 20, 20);
  // Byte i takes key byte 15 - i % 16: byte 0 gets 0xFF and byte 17 gets 0xEE; bytes 32 and beyond
  // stay untouched.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(data[i], 0x11 * (15 - i % 16)) << i;
  for (int i = 32; i < 40; ++i) EXPECT_EQ(data[i], 0) << i;
}

TEST(FontObfuscatingSource, MatchesAnIndependentObfuscationAndUndoesIt) {
  const std::string& plain = TestFontBytes();
  auto bytes = std::make_shared<const std::vector<BYTE>>(plain.begin(), plain.end());
  const FontObfuscationKey key = *FontObfuscationKeyOf(std::string("/Resources/") + kTestFontGuid + ".odttf");
  CFontObfuscatingSource source(std::make_unique<CMemorySource>(bytes), key);
  std::vector<BYTE> obfuscated = ReadAllBytes(source);
  // The streamed result must equal a copy prepared separately for the same font and GUID.
  EXPECT_EQ(std::string(obfuscated.begin(), obfuscated.end()), ObfuscatedTestFont());

  // Read again after a rewind, in small steps: the same bytes.
  source.Rewind();
  std::vector<BYTE> again;
  BYTE chunk[5];
  while (std::size_t got = source.Read(chunk, sizeof(chunk))) again.insert(again.end(), chunk, chunk + got);
  EXPECT_EQ(again, obfuscated);

  auto stored = std::make_shared<const std::vector<BYTE>>(obfuscated);
  // The same XOR applied to the scrambled bytes gives back the plain font, since XOR with one key
  // twice cancels.
  CFontObfuscatingSource restore(std::make_unique<CMemorySource>(stored), key);
  const std::vector<BYTE> restored = ReadAllBytes(restore);
  EXPECT_EQ(std::string(restored.begin(), restored.end()), plain);
}

}  // namespace
