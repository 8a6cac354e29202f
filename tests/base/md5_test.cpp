// The MD5 digest against the test suite of RFC 1321, whole and added in pieces
// that straddle the 64-byte blocks.
#include "base/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace varkelo {
namespace {

// Pairs an input text with the lowercase hex digest expected for it; Hex stays a C string and is
// compared with the std::string that Md5Hex returns.
struct TDigestCase {
  std::string Text;
  const char* Hex;
};

// The 62-byte and 80-byte texts are longer than one 64-byte block, so they test how blocks are
// carried over.
const TDigestCase kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, GivesTheDigestsOfTheReferenceSuite) {
  for (const TDigestCase& c : kRfcSuite) EXPECT_EQ(Md5Hex(Md5(c.Text)), c.Hex) << c.Text;
}

TEST(Md5, AddedInPiecesGivesTheSameDigestAndStartsOver) {
  for (const TDigestCase& c : kRfcSuite) {
    // Pieces of 1 and 7 bytes split inside a block, while 63, 64 and 65 end a piece just before,
    // on and just after a block boundary.
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u}) {
      TMd5 md5;
      // substr clamps the last piece, so 26 letters in pieces of 7 are added as 7, 7, 7 and 5. An
      // empty text adds nothing at all, so Finish alone must give the empty digest.
      for (std::size_t at = 0; at < c.Text.size(); at += piece)
        md5.Add(std::string_view(c.Text).substr(at, piece));
      EXPECT_EQ(Md5Hex(md5.Finish()), c.Hex) << c.Text << " in pieces of " << piece;
      // The object is reused after Finish, and "abc" must then give its own digest, so Finish has
      // to start the state over.
      md5.Add("abc");
      EXPECT_EQ(Md5Hex(md5.Finish()), "900150983cd24fb0d6963f7d28e17f72");
    }
  }
}

}  // namespace
}  // namespace varkelo
