/*
 * Checks digests against known values, for whole input and for input added in pieces.
 */
#include <gtest/gtest.h>

#include "platform/Digest.h"

using orv::Digest;

namespace {

TEST(Digest, KnownValuesWholeAndInPieces) {
    // With no algorithm named, the digest is SHA-256.
    EXPECT_EQ(Digest::hexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest::hexOf("", Digest::Algorithm::md5), "d41d8cd98f00b204e9800998ecf8427e");
    Digest pieces(Digest::Algorithm::md5);
    // The empty piece must leave the running hash as it was.
    for (const char* piece : {"a", "", "bc"}) pieces.add(QByteArray(piece));
    EXPECT_EQ(pieces.hex(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
