// The hand-over's proof: SHA-256 and HMAC-SHA-256 on the published vectors, the
// key file at first and later starts, and the challenge against a real service.
#include "handover.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/running_service.h"
#include "number.h"
#include "sha256.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using testing::FakePlatform;

// Turns two hex digits into one byte per step, so "0102" gives the bytes 1 and 2. The loop
// condition drops an odd last digit, and the parsed number is used unchecked, so pass hex digits
// and nothing else.
std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(*parse_unsigned(hex.substr(i, 2), 16));
    return out;
}

// Gives a view of the string's own storage, not a copy, so the string must outlive the span. The
// keys below live in their table for the whole loop; a temporary would be gone after the full
// expression.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(Sha256, PublishedVectorsAndEveryPaddingBoundary) {
    // SHA-256 pads with one marker byte and an eight-byte length up to blocks of 64 bytes. 55 + 1
    // + 8 = 64 just fits one block and 56 spills into a second; 119 + 9 = 128 fills two blocks and
    // 120 needs a third.
    struct Case {
        std::string message;
        std::string_view digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_hex(sha256(c.message)), c.digest) << c.message.size() << " bytes";
        Sha256 in_pieces;  // the same bytes fed unevenly
        // Pieces grow from 1 to 97 bytes and start again at 1, since 97 % 97 + 1 is 1. One round
        // covers 4753 bytes, 17 more than 74 blocks of 64, so in the longest message the cuts keep
        // shifting within a block. For the empty message the loop does not run and finish works on
        // an untouched object.
        for (std::size_t at = 0, step = 1; at < c.message.size(); at += step, step = step % 97 + 1) {
            in_pieces.update(std::string_view(c.message).substr(at, step));
        }
        EXPECT_EQ(to_hex(in_pieces.finish()), c.digest) << c.message.size() << " bytes in pieces";
    }
}

// RFC 4231, test cases 1 to 7 (the fifth is compared on its first 128 bits, as given).
TEST(HmacSha256, Rfc4231TestCases) {
    // mac may be just the start of the result: the truncated case lists 32 hex digits, and the
    // computed text is cut to that length. The 131-byte keys exceed the 64-byte block, so HMAC
    // must hash them before use.
    struct Case {
        std::string key, data;
        std::string_view mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    int number = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(to_hex(hmac_sha256(bytes_of(c.key), c.data)).substr(0, c.mac.size()), c.mac) << "case " << number++;
    }
}

// The unequal pairs differ in the last byte, in the first, and in length alone. In the last two
// one text is a prefix of the other, so a comparison that stopped at the shorter length would
// wrongly call them equal.
TEST(HmacSha256, ComparedInFullWhateverTheFirstDifference) {
    EXPECT_TRUE(equal_in_constant_time("abc", "abc"));
    EXPECT_TRUE(equal_in_constant_time("", ""));
    EXPECT_FALSE(equal_in_constant_time("abc", "abd"));
    EXPECT_FALSE(equal_in_constant_time("xbc", "abc"));
    EXPECT_FALSE(equal_in_constant_time("abc", "abcd"));
    EXPECT_FALSE(equal_in_constant_time("abc", ""));
}

// The user's data folder as this OS names it.
#ifdef _WIN32
const std::map<std::string, std::string> home = {{"LOCALAPPDATA", "C:\\Users\\an\\AppData\\Local"}};
const std::string data_folder = "C:\\Users\\an\\AppData\\Local\\ZELVO Light";
const std::string key_path = data_folder + "\\handover.key";
#else
const std::map<std::string, std::string> home = {{"HOME", "/home/an"}};
const std::string data_folder = "/home/an/.local/share/ZELVO Light";
const std::string key_path = data_folder + "/handover.key";
#endif

// The steps share one fake platform and depend on their order: load_key must find nothing until
// load_or_create_key has stored a key, and from then on both must return that same key.
TEST(HandoverKey, MadeAtTheFirstStartForTheUserAloneAndReadLater) {
    FakePlatform platform;
    platform.variables = home;
    const std::string path = key_path;
    EXPECT_EQ(key_file_path(platform), path);
    EXPECT_EQ(load_key(platform), std::nullopt);  // a second start before any first one

    std::optional<std::string> made = load_or_create_key(platform);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), key_size);
    EXPECT_EQ(platform.private_files[path], *made);
    ASSERT_FALSE(platform.created.empty());
    EXPECT_EQ(platform.created.back().path, data_folder);
    // 0700 lets the owner read, write and enter the folder and gives group and others nothing.
    // back() looks at the folder made last, so parents made before it are not held to this mode
    // here.
    EXPECT_EQ(platform.created.back().mode, 0700u);

    EXPECT_EQ(load_key(platform), made);            // the second start
    EXPECT_EQ(load_or_create_key(platform), made);  // a later first start keeps it
}

TEST(HandoverKey, NoneWhereItCannotBeHad) {
    // The row with a relative data home sets the variable of both systems, so it tests the same
    // rule on Windows and elsewhere. An empty existing means no file at all, so this table cannot
    // express a key file of zero length.
    struct Case {
        const char* why;
        std::map<std::string, std::string> variables;
        std::string existing;  // the file's content, if there is one
        bool refused, no_randomness;
    } cases[] = {
        {"no home: never a key relative to wherever we were started", {}, "", false, false},
        {"a relative data home and no home", {{"XDG_DATA_HOME", "d"}, {"LOCALAPPDATA", "d"}}, "", false, false},
        {"the file cannot be made", home, "", true, false},
        {"no randomness", home, "", false, true},
        {"a key file of another length is no key", home, "short", true, false},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.variables = c.variables;
        platform.no_randomness = c.no_randomness;
        const std::string path = key_path;
        if (!c.existing.empty()) platform.private_files[path] = c.existing;
        if (c.refused) platform.refused_files.insert(path);
        EXPECT_EQ(load_or_create_key(platform), std::nullopt) << c.why;
        // Asked on the same platform after the failed attempt, so a partial key left behind would
        // show up here.
        EXPECT_EQ(load_key(platform), std::nullopt) << c.why;
    }
}

TEST(HandoverKey, AKeyFileThereAlreadyIsTakenNotReplaced) {
    FakePlatform platform;
    platform.variables = home;
    const std::string path = key_path;
    const std::string winners(key_size, 'w');
    // Made by another start a moment earlier, say.
    platform.private_files[path] = winners;
    platform.paths.clear();
    EXPECT_EQ(load_or_create_key(platform), winners);
}

// The route and the asking side against a real service on an ephemeral port.
TEST(HandoverProof, OnlyTheKeysHolderAnswersTheChallenge) {
    const WebFile files[] = {{"sw.js", "x"}};
    const std::string key(key_size, 'k');
    FakePlatform asker;

    testing::RunningService keyed(Site{"p", files, {}, {}, key});
    EXPECT_TRUE(proves_key(asker, keyed.port(), 3s, key));
    EXPECT_FALSE(proves_key(asker, keyed.port(), 3s, std::string(key_size, 'o')));  // another user's key
    EXPECT_EQ(keyed.activity().last(), 1000);                                       // asking keeps nothing alive
    // Moves the service's clock on, so that a touch by one of the next requests would show as 2000
    // instead of the 1000 expected below.
    keyed.now = 2000;

    testing::TestClient client(keyed.port());
    // Two requests in one send: the first has a query that is no nonce, the second has no query.
    // Both answers are read from the same connection, so a refusal must leave it open for the
    // request behind it.
    client.send("GET /__zelvo_proof?abc HTTP/1.1\r\n\r\nGET /__zelvo_proof HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.read_response()->substr(0, 12), "HTTP/1.1 400");
    EXPECT_EQ(client.read_response()->substr(0, 12), "HTTP/1.1 400");
    EXPECT_EQ(keyed.activity().last(), 1000);

    testing::RunningService keyless(Site{"p", files});
    EXPECT_FALSE(proves_key(asker, keyless.port(), 3s, key));
}

TEST(HandoverProof, TheAnswerMustCarryTheProofOfThisNonce) {
    const std::string key(key_size, 'k');
    // A nonce is written as two lower-case hex digits per byte. The fixed lengths 63, 64 and 65
    // further down lie around the valid length if this comes to 64, so a change of nonce_size has
    // to be carried over to them.
    const std::string nonce(2 * nonce_size, 'a');
    const std::string proof = proof_for(key, nonce);
    // The proof is bound to the nonce that was sent: a well-formed proof for another nonce is
    // refused, so an earlier answer cannot be used again. A right proof does not make up for a
    // status other than 200, nor does the identity field replace the proof.
    struct Case {
        const char* why;
        std::string head;
        bool expected;
    } cases[] = {
        {"the proof", "HTTP/1.1 200 OK\r\nX-Zelvo-Proof: " + proof + "\r\n\r\n", true},
        {"name in any case", "HTTP/1.1 200 OK\r\nx-zelvo-proof: " + proof + "\r\n\r\n", true},
        {"another nonce's proof",
         "HTTP/1.1 200 OK\r\nX-Zelvo-Proof: " + proof_for(key, std::string(64, 'b')) + "\r\n\r\n", false},
        {"upper case", "HTTP/1.1 200 OK\r\nX-Zelvo-Proof: " + std::string(64, 'A') + "\r\n\r\n", false},
        {"cut short", "HTTP/1.1 200 OK\r\nX-Zelvo-Proof: " + proof.substr(0, 63) + "\r\n\r\n", false},
        {"not 200", "HTTP/1.1 404 Not Found\r\nX-Zelvo-Proof: " + proof + "\r\n\r\n", false},
        {"only the identity", "HTTP/1.1 200 OK\r\nX-Zelvo-App: ZELVO_LIGHT_2_1_LINUX64\r\n\r\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_proof_answer(c.head, key, nonce), c.expected) << c.why;
    EXPECT_TRUE(is_nonce(nonce));
    EXPECT_FALSE(is_nonce(std::string(64, 'A')));
    EXPECT_FALSE(is_nonce(std::string(63, 'a')));
    EXPECT_FALSE(is_nonce(std::string(65, 'a')));
}

}  // namespace
}  // namespace zelvo
