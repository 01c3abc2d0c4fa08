/*
 * Runs parse_request_head and BodyDiscarder on literal HTTP/1.x bytes, the two halves of reading a
 * request. The parser reports a status, and once the head is complete, consumed tells where the
 * body or the next request begins. The framing and length found in a head are the values a
 * BodyDiscarder is built from; it then takes the body's bytes and stops at their end. Both must
 * cope with partial input, so several tests cut the same bytes at different places.
 */
#include "http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

HeadResult parse(std::string_view text) { return parse_request_head(text); }

TEST(RequestHead, ParsesTargetVersionAndFields) {
    HeadResult r = parse("GET /index.html?v=21&x HTTP/1.1\r\nHost: 127.0.0.1:38421\r\nX-Thing:  a b \t\r\n\r\nrest");
    ASSERT_EQ(r.status, HeadStatus::complete);
    // consumed includes the blank line that ends the head and stops before "rest", so the caller
    // can cut its buffer there.
    EXPECT_EQ(r.consumed,
              std::string_view("GET /index.html?v=21&x HTTP/1.1\r\nHost: 127.0.0.1:38421\r\nX-Thing:  a b \t\r\n\r\n")
                  .size());
    EXPECT_EQ(r.request.method, "GET");
    EXPECT_EQ(r.request.path, "/index.html");
    EXPECT_TRUE(r.request.has_query);
    EXPECT_EQ(r.request.query, "v=21&x");
    EXPECT_EQ(r.request.minor_version, 1);
    ASSERT_NE(r.request.field("x-thing"), nullptr);
    // Blanks and tabs around the value are stripped while the blank inside it stays. The name
    // asked for is lower case against X-Thing in the text, so field names must match in either
    // case.
    EXPECT_EQ(*r.request.field("x-thing"), "a b");
    EXPECT_TRUE(r.request.keep_alive);
    EXPECT_EQ(r.request.framing, BodyFraming::none);
}

TEST(RequestHead, TargetForms) {
    // has_query keeps "/?" apart from "/", as both have an empty query. The first question mark
    // splits, so "/a?b?c" gives the query "b?c". An absolute target loses its scheme and host, and
    // a path left empty becomes "/".
    struct Case {
        std::string_view target, path, query;
        bool has_query;
    } cases[] = {
        {"/", "/", "", false},
        {"/?", "/", "", true},
        {"/a?b?c", "/a", "b?c", true},
        {"http://127.0.0.1:38421/sw.js?x", "/sw.js", "x", true},
        {"HTTP://127.0.0.1:38421", "/", "", false},
        {"http://h?q", "/", "q", true},
    };
    for (const Case& c : cases) {
        HeadResult r = parse("GET " + std::string(c.target) + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(r.status, HeadStatus::complete) << c.target;
        EXPECT_EQ(r.request.path, c.path) << c.target;
        EXPECT_EQ(r.request.query, c.query) << c.target;
        EXPECT_EQ(r.request.has_query, c.has_query) << c.target;
    }
}

TEST(RequestHead, StatusForMalformedOrUnsupportedHeads) {
    // The Content-Length rows show which answer wins. 4096 is accepted and 4097 is body_too_large,
    // but a number beyond 64 bits is bad_request. Repeated lengths must agree: "2, 2" passes,
    // while "5000, 6000" is bad_request although both exceed the bound, so the conflict outranks
    // the size.
    struct Case {
        const char* why;
        std::string text;
        HeadStatus status;
    } cases[] = {
        {"LF-only lines", "GET / HTTP/1.1\nHost: x\n\n", HeadStatus::complete},
        {"leading empty lines", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", HeadStatus::complete},
        {"any method", "BREW /x HTTP/1.1\r\n\r\n", HeadStatus::complete},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", HeadStatus::complete},
        {"missing version", "GET /\r\n\r\n", HeadStatus::bad_request},
        {"double blank", "GET  / HTTP/1.1\r\n\r\n", HeadStatus::bad_request},
        {"lower-case version", "GET / http/1.1\r\n\r\n", HeadStatus::bad_request},
        {"relative target", "GET sw.js HTTP/1.1\r\n\r\n", HeadStatus::bad_request},
        {"asterisk target", "OPTIONS * HTTP/1.1\r\n\r\n", HeadStatus::bad_request},
        {"control byte in target", std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), HeadStatus::bad_request},
        {"bad method char", "GE(T / HTTP/1.1\r\n\r\n", HeadStatus::bad_request},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", HeadStatus::version_not_supported},
        {"HTTP/0.9", "GET / HTTP/0.9\r\n\r\n", HeadStatus::version_not_supported},
        {"blank before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", HeadStatus::bad_request},
        {"field without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", HeadStatus::bad_request},
        {"folded field", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", HeadStatus::bad_request},
        {"bare CR in field", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", HeadStatus::bad_request},
        {"NUL in value", std::string("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 27), HeadStatus::bad_request},
        {"empty name", "GET / HTTP/1.1\r\n: v\r\n\r\n", HeadStatus::bad_request},
        {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", HeadStatus::not_implemented},
        {"coding in 1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", HeadStatus::bad_request},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", HeadStatus::bad_request},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::bad_request},
        {"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", HeadStatus::bad_request},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", HeadStatus::bad_request},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", HeadStatus::bad_request},
        {"same length twice", "POST / HTTP/1.1\r\nContent-Length: 2, 2\r\n\r\n", HeadStatus::complete},
        {"length at the body bound", "POST / HTTP/1.1\r\nContent-Length: 4096\r\n\r\n", HeadStatus::complete},
        {"length past the body bound", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", HeadStatus::body_too_large},
        {"two lengths past the bound", "POST / HTTP/1.1\r\nContent-Length: 5000, 6000\r\n\r\n",
         HeadStatus::bad_request},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text).status, c.status) << c.why;
    }
}

TEST(RequestHead, BodyFramingAndConnection) {
    // With both framings given, chunked wins, the length is reported as 0 and close_after is set
    // even though keep_alive stays true, so a caller has to look at both flags. Without a
    // Connection field keep_alive follows the version, on for 1.1 and off for 1.0. A length of 0
    // counts as no body, so its framing is none.
    struct Case {
        const char* why;
        std::string fields;
        int minor;
        BodyFraming framing;
        std::uint64_t length;
        bool keep_alive, close_after, expect_continue;
    } cases[] = {
        {"plain 1.1", "", 1, BodyFraming::none, 0, true, false, false},
        {"close", "Connection: Close\r\n", 1, BodyFraming::none, 0, false, false, false},
        {"close among tokens", "Connection: upgrade, close\r\n", 1, BodyFraming::none, 0, false, false, false},
        {"plain 1.0", "", 0, BodyFraming::none, 0, false, false, false},
        {"1.0 keep-alive", "Connection: Keep-Alive\r\n", 0, BodyFraming::none, 0, true, false, false},
        {"length", "content-length: 12\r\n", 1, BodyFraming::length, 12, true, false, false},
        {"zero length", "Content-Length: 0\r\n", 1, BodyFraming::none, 0, true, false, false},
        {"chunked", "Transfer-Encoding: Chunked\r\n", 1, BodyFraming::chunked, 0, true, false, false},
        {"chunked last", "Transfer-Encoding: gzip, chunked\r\n", 1, BodyFraming::chunked, 0, true, false, false},
        {"both framings", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", 1, BodyFraming::chunked, 0, true, true,
         false},
        {"expect", "Expect: 100-Continue\r\nContent-Length: 3\r\n", 1, BodyFraming::length, 3, true, false, true},
        {"expect in 1.0 ignored", "Expect: 100-continue\r\n", 0, BodyFraming::none, 0, false, false, false},
    };
    for (const Case& c : cases) {
        std::string text = "POST /x HTTP/1." + std::to_string(c.minor) + "\r\n" + c.fields + "\r\n";
        HeadResult r = parse(text);
        ASSERT_EQ(r.status, HeadStatus::complete) << c.why;
        EXPECT_EQ(r.request.framing, c.framing) << c.why;
        EXPECT_EQ(r.request.content_length, c.length) << c.why;
        EXPECT_EQ(r.request.keep_alive, c.keep_alive) << c.why;
        EXPECT_EQ(r.request.close_after, c.close_after) << c.why;
        EXPECT_EQ(r.request.expect_continue, c.expect_continue) << c.why;
    }
}

// The reader calls the parser after every read; the answer must not depend on
// where the reads split the bytes.
TEST(RequestHead, SplitReadsGiveTheSameResult) {
    // A second request follows, so a parser that missed the end of the first head would run on to
    // the next one's. The search finds the four-byte end at 41, which makes head_size 45.
    const std::string text = "GET /sw.js HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\nGET / HTTP/1.1\r\n\r\n";
    const std::size_t head_size = text.find("\r\n\r\n") + 4;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::string buffer = text.substr(0, cut);
        HeadResult first = parse_request_head(buffer);
        if (cut < head_size) {
            EXPECT_EQ(first.status, HeadStatus::incomplete) << cut;
        }
        if (cut >= head_size) continue;
        // The reader passes as hint what it had searched before this read.
        buffer = text;
        // The end of the head may lie across the cut: at cut 43 its first two bytes were there
        // before and the last two are new. The parser therefore has to look back from the hint; a
        // search starting exactly at the cut would miss this end and find the next request's.
        HeadResult second = parse_request_head(buffer, max_header_bytes, cut);
        ASSERT_EQ(second.status, HeadStatus::complete) << cut;
        EXPECT_EQ(second.consumed, head_size) << cut;
        EXPECT_EQ(second.request.path, "/sw.js");
    }
}

TEST(RequestHead, HeaderBoundGives431WithoutWaitingForTheEnd) {
    const std::size_t limit = 1024;
    std::string start = "GET / HTTP/1.1\r\nX-Big: ";
    // The bound counts the whole head with its final blank line. start has 23 bytes, so 1024 - 23
    // - 4 = 997 letters make exactly 1024; the 998 letters used below make 1025, and that head is
    // refused although it is complete.
    std::string fits = start + std::string(limit - start.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(fits.size(), limit);
    EXPECT_EQ(parse_request_head(fits, limit).status, HeadStatus::complete);

    std::string over = start + std::string(limit - start.size() - 3, 'a') + "\r\n\r\n";
    EXPECT_EQ(parse_request_head(over, limit).status, HeadStatus::too_large);

    // Endless header bytes: refused as soon as the bound is passed.
    std::string endless = start + std::string(limit, 'a');
    EXPECT_EQ(parse_request_head(endless, limit).status, HeadStatus::too_large);
    // 1024 bytes without an end may still be waited on, while the 1047 bytes above are past the
    // bound whatever follows.
    EXPECT_EQ(parse_request_head(endless.substr(0, limit), limit).status, HeadStatus::incomplete);
}

// Feeds the bytes in pieces of the given size; returns the bytes taken.
std::size_t feed_in_pieces(BodyDiscarder& body, std::string_view data, std::size_t piece) {
    std::size_t taken = 0;
    // piece must not be 0: an empty chunk would take nothing and the loop would not end. Feeding
    // stops once the body is done or has failed, so feed is not called again after either.
    while (taken < data.size() && !body.done() && !body.failed()) {
        std::string_view chunk = data.substr(taken, piece);
        std::size_t n = body.feed(chunk);
        taken += n;
        if (n < chunk.size()) break;  // the rest belongs to the next request
    }
    return taken;
}

TEST(BodyDiscarder, StopsExactlyAtTheEndOfTheBody) {
    struct Case {
        const char* why;
        BodyFraming framing;
        std::uint64_t length;
        std::string body;
    } cases[] = {
        {"length", BodyFraming::length, 5, "hello"},
        {"chunked", BodyFraming::chunked, 0, "5\r\nhello\r\n0\r\n\r\n"},
        {"chunk extension and upper hex", BodyFraming::chunked, 0, "A;name=v\r\n0123456789\r\n0\r\n\r\n"},
        {"LF-only chunk lines", BodyFraming::chunked, 0, "3\nabc\n0\n\n"},
        {"trailer fields", BodyFraming::chunked, 0, "1\r\nx\r\n0\r\nTrailer-One: 1\r\nTwo: 2\r\n\r\n"},
        {"none", BodyFraming::none, 0, ""},
    };
    // Stands behind each body as the request that must stay untouched: a discarder that took one
    // byte too many would make taken larger than the body.
    const std::string next = "GET /next HTTP/1.1\r\n\r\n";
    for (const Case& c : cases) {
        // Pieces of 1 cut through line ends and size lines; 4096 hands over body and next request
        // in one call, where feed itself must stop at the boundary.
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            BodyDiscarder body(c.framing, c.length);
            std::string data = c.body + next;
            std::size_t taken = feed_in_pieces(body, data, piece);
            EXPECT_TRUE(body.done()) << c.why << " piece " << piece;
            EXPECT_EQ(taken, c.body.size()) << c.why << " piece " << piece;
        }
    }
}

TEST(BodyDiscarder, ChunksAddUpToTheBodyBound) {
    // Chunk sizes are hexadecimal and add up: 1000 is 4096, just allowed, and 800 with 801 is 2048
    // + 2049 = 4097, one too many. The rows past the bound end after a size line, so the refusal
    // must not wait for that chunk's data. Bad syntax leaves too_large false, which keeps the two
    // failures apart.
    struct Case {
        const char* why;
        std::string body;
        bool done, too_large;
    } cases[] = {
        {"one chunk at the bound", "1000\r\n" + std::string(4096, 'x') + "\r\n0\r\n\r\n", true, false},
        {"one chunk past it", "1001\r\n", false, true},
        {"two chunks past it together", "800\r\n" + std::string(2048, 'x') + "\r\n801\r\n", false, true},
        {"a size beyond any number", "fffffffffffffff\r\n", false, true},
        {"malformed is not too large", "x\r\n", false, false},
    };
    for (const Case& c : cases) {
        BodyDiscarder body(BodyFraming::chunked, 0);
        body.feed(c.body);
        EXPECT_EQ(body.done(), c.done) << c.why;
        EXPECT_EQ(body.too_large(), c.too_large) << c.why;
    }
}

TEST(BodyDiscarder, RefusesMalformedChunks) {
    const char* cases[] = {
        "x\r\n",                  // no hex digits
        "5\r\nhelloX\r\n",        // data not followed by a line end
        "1234567890abcdef0\r\n",  // size beyond any sane body
        "5 junk\r\n",             // garbage after the size
    };
    for (const char* text : cases) {
        BodyDiscarder body(BodyFraming::chunked, 0);
        body.feed(text);
        EXPECT_TRUE(body.failed()) << text;
    }
    BodyDiscarder endless_line(BodyFraming::chunked, 0);
    // A size made of zeros stays 0 however long it gets, so a check on the value would not stop
    // it; the line's length has to be limited.
    endless_line.feed(std::string(10000, '0'));
    EXPECT_TRUE(endless_line.failed());

    BodyDiscarder endless_trailer(BodyFraming::chunked, 0);
    endless_trailer.feed("0\r\n");
    // Sends up to 10000 fields of 16 bytes, 160000 bytes in all. The count ends the loop even if
    // the trailer were accepted without limit, so the test would then fail instead of hanging.
    for (int i = 0; i < 10000 && !endless_trailer.failed(); ++i) endless_trailer.feed("X-Field: value\r\n");
    EXPECT_TRUE(endless_trailer.failed());
}

TEST(BodyDiscarder, LargeLengthIsConsumedWithoutBuffering) {
    // The discarder takes a length far above the 4096 bytes that the head parser allows, so that
    // bound is the parser's to enforce. 100 blocks of 65536 bytes are 6553600, well below 2^40, so
    // the blocks must be taken whole and the body must still be open.
    BodyDiscarder body(BodyFraming::length, std::uint64_t{1} << 40);
    std::string block(64 * 1024, 'z');
    for (int i = 0; i < 100; ++i) ASSERT_EQ(body.feed(block), block.size());
    EXPECT_FALSE(body.done());
}

}  // namespace
}  // namespace zelvo
