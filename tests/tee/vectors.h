// Published test vectors, typed in from the documents: NIST SP 800-38A (AES-128 ECB, CBC,
// CTR, appendix F), FIPS 180-4 examples (SHA family), RFC 3962 appendix B (CBC with
// ciphertext stealing, CS3). Hexadecimal text.
#pragma once

namespace vectors {

// 32 hex digits are the 16 key bytes, shared by the three mode vectors below.
inline constexpr const char* kSp800_38a_key = "2b7e151628aed2a6abf7158809cf4f3c";
// 64 bytes, which is four AES blocks; each ciphertext below has the same length.
inline constexpr const char* kSp800_38a_plain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
inline constexpr const char* kEcbCipher =  // F.1.1
    "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
    "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4";
inline constexpr const char* kCbcIv = "000102030405060708090a0b0c0d0e0f";
inline constexpr const char* kCbcCipher =  // F.2.1
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
// The last byte is ff, so the step to the second block carries: ...fe ff becomes ...ff 00. A
// counter that increments just its last byte fails from there on.
inline constexpr const char* kCtrCounter = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
inline constexpr const char* kCtrCipher =  // F.5.1
    "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
    "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";

// The hex text is in the standard's byte order; the test reverses it where the TA does.
struct Digest {
    const char* name;
    const char* message;
    const char* hex;
};
inline constexpr const char* kAbc = "abc";
// 56 bytes. Padding adds at least 9 more, and 65 exceeds the 64-byte block of SHA-1, SHA-224 and
// SHA-256, so a second block is hashed.
inline constexpr const char* kTwoBlock448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes. SHA-384 and SHA-512 add at least 17, and 129 exceeds their 128-byte block.
inline constexpr const char* kTwoBlock896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
    "mnopqrstnopqrstu";
inline constexpr Digest kFips180[] = {
    {"sha1", kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha1", kTwoBlock448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha224", kAbc, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {"sha224", kTwoBlock448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {"sha256", kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256", kTwoBlock448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha384", kAbc,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"sha384", kTwoBlock896,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {"sha512", kAbc,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha512", kTwoBlock896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
};

inline constexpr const char* kRfc3962Key = "636869636b656e207465726979616b69";  // "chicken teriyaki"
// 64 characters; a vector encrypts the first len of them, so no len may be larger.
inline constexpr const char* kRfc3962Plain = "I would like the General Gau's Chicken, please, and wonton soup.";
// Ciphertext stealing adds no padding, so len counts the plaintext and the ciphertext alike.
struct Cts {
    unsigned len;
    const char* cipher;
};
// The last two blocks are swapped. At 64 bytes the fourth block, 4807..., stands before the third,
// 9dad.... At 31 bytes the block moved to the end is cut to 15 bytes, losing its final 84.
inline constexpr Cts kRfc3962[] = {
    {17, "c6353568f2bf8cb4d8a580362da7ff7f97"},
    {31, "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5"},
    {32, "39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584"},
    {47, "97687268d6ecccc0c07b25e25ecfe584b3fffd940c16a18c1b5549d2f838029e39312523a78662d5be7fcbcc98ebf5"},
    {48, "97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd839312523a78662d5be7fcbcc98ebf5a8"},
    {64,
     "97687268d6ecccc0c07b25e25ecfe58439312523a78662d5be7fcbcc98ebf5a8"
     "4807efe836ee89a526730dbc2f7bc8409dad8bbb96c4cdc03bc103e1a194bbd8"},
};

}  // namespace vectors
