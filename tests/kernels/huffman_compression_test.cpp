/*
 * Checks a Huffman coder from the bottom up: the sift-down, the construction of a code table, the
 * encoder, the decoder, then whole jobs, passes and the timed entry. Most tests build a table with
 * CodeTable, encode into a CodeBuffer and compare DecodeAll with a prediction made from codes
 * worked out by hand. The job tests instead install RecordWord as an observer, which collects
 * every decoded word in the global g_seen under its mutex, since jobs may run on several threads.
 * g_seen must be cleared before the observer is set and between counted runs. Allocation failures
 * are armed at an exact count, so these tests depend on the number and order of allocations.
 */
#include "main/kernels/huffman_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

// Symbols are character codes less 32, so 0 to 95 stand for characters 32 to 127. The decoder
// returns this same number, one past the last symbol, when its input is exhausted.
constexpr std::uint32_t kAlphabet = 96;
constexpr std::uint32_t kEndMark = 19;  // the first symbol with the longest code
// 'o' is 111, so its symbol is 79; likewise 'e' gives 69 and 'y' gives 89. All three end in 9,
// which is why the frequency table below gives them codes.
constexpr std::uint32_t kO = 'o' - 32;
constexpr std::uint32_t kE = 'e' - 32;
constexpr std::uint32_t kY = 'y' - 32;

// The code the job's frequency table gives, worked out by hand from the construction
// (equal weights, ties kept by the sift-down's strict and non-strict comparisons),
// written root edge first.
const std::map<std::uint32_t, std::string> kJobCodes = {
    {9, "010"},  {19, "1110"}, {29, "110"}, {39, "1111"}, {49, "100"},
    {59, "101"}, {69, "001"},  {79, "000"}, {89, "011"},
};

// nfreq[1..256] as the job sets it: 1 at 10, 20, ..., 250.
std::vector<std::uint32_t> JobFrequencies() {
    // 257 entries because the table is indexed from 1 and slot 0 is unused.
    std::vector<std::uint32_t> nfreq(257, 0);
    // Symbol s has its weight in nfreq[s + 1], so entry 10 weights symbol 9 and entry 90 symbol
    // 89. With 96 symbols the entries from 100 up lie outside the alphabet, which leaves nine
    // coded symbols.
    for (std::uint32_t j = 10; j <= 250; j += 10) nfreq[j] = 1;
    return nfreq;
}

// A code table in work memory, built by hufmak from nfreq[1..nch].
class CodeTable {
  public:
    // The four tables must exist before hufmak fills them. They are indexed from 1, with symbol s
    // at s + 1 and the joined nodes numbered after the symbols.
    CodeTable(const std::vector<std::uint32_t>& nfreq, std::uint32_t nch) {
        hcode.icod = kx::lvector(1, 1023);
        hcode.ncod = kx::lvector(1, 1023);
        hcode.left = kx::lvector(1, 1023);
        hcode.right = kx::lvector(1, 1023);
        kx::hufmak(nfreq.data(), nch, &ilong, &nlong, &hcode);
    }
    // Each vector is freed with the same bounds it was allocated with.
    ~CodeTable() {
        kx::free_lvector(hcode.icod, 1, 1023);
        kx::free_lvector(hcode.ncod, 1, 1023);
        kx::free_lvector(hcode.left, 1, 1023);
        kx::free_lvector(hcode.right, 1, 1023);
    }
    // A copy would hold the same four pointers and free them a second time.
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

    // The code of a symbol, root edge first.
    std::string Code(std::uint32_t symbol) const {
        std::string bits;
        // The code sits in the low ncod bits of icod with the root edge highest, so the bits are
        // read downwards: length 4 and value 14 give "1110". The test comes before the decrement,
        // so a symbol of length 0 gives an empty string.
        for (std::uint32_t n = hcode.ncod[symbol + 1]; n-- > 0;)
            bits += (hcode.icod[symbol + 1] >> n) & 1u ? '1' : '0';
        return bits;
    }

    kx::huffcode hcode{};
    // Both results start at a value no table here can produce, so a hufmak that failed to set them
    // would show up in the comparisons.
    std::uint32_t ilong = 0xDEADu;
    std::uint32_t nlong = 0xDEADu;
};

// A code buffer as the encoder expects it: a cvector(0, lcode).
class CodeBuffer {
  public:
    explicit CodeBuffer(std::uint32_t bytes)
        : lcode(bytes), code(kx::cvector(0, static_cast<std::int32_t>(bytes))) {}
    // Uses the current lcode, not the size first asked for, because the encoder may have replaced
    // the buffer with a longer one.
    ~CodeBuffer() { kx::free_cvector(code, 0, static_cast<std::int32_t>(lcode)); }
    CodeBuffer(const CodeBuffer&) = delete;
    CodeBuffer& operator=(const CodeBuffer&) = delete;

    void Encode(std::uint32_t symbol, std::uint32_t* nb, const kx::huffcode& hcode) {
        // The buffer and its length go in by address so that hufenc can exchange them when it
        // needs room. nb is the running count of bits written, and the caller carries it from
        // symbol to symbol.
        kx::hufenc(symbol, &code, &lcode, nb, &hcode);
    }

    std::uint32_t lcode;
    unsigned char* code;
};

// Decodes as the job does: at most 256 calls, ending on exhausted input.
std::vector<std::uint32_t> DecodeAll(const unsigned char* code, std::uint32_t lcode,
                                     const kx::huffcode& hcode) {
    std::vector<std::uint32_t> symbols;
    std::uint32_t nb = 0;
    for (int call = 0; call < 256; ++call) {
        // Reset for each call, so a call that left ich unset would put 0xDEAD in the result
        // instead of repeating the last symbol.
        std::uint32_t ich = 0xDEADu;
        kx::hufdec(&ich, code, lcode, &nb, &hcode);
        // nch is one past the last symbol and so cannot be confused with a decoded one. The end
        // mark is not a stop here: it is collected like any other symbol.
        if (ich == hcode.nch) break;
        symbols.push_back(ich);
    }
    return symbols;
}

// What the decoder reads back from `bytes` bytes holding the message's `message_bits`,
// then the end mark and zero bits: the message, then the end mark if it fits, then one
// "o" (code 000) per three zero bits left; a cut-off code yields nothing.
std::vector<std::uint32_t> ExpectedDecoding(const std::vector<std::uint32_t>& message,
                                            std::uint32_t message_bits, std::uint32_t bytes) {
    std::vector<std::uint32_t> expected = message;
    // The bytes must hold at least the message, or this unsigned difference wraps. For "wordone",
    // 9 bits in 2 bytes leave 7: the end mark takes 4 and the other 3 read as one "o". For "oo", 6
    // bits in 1 byte leave 2, too few for the end mark, so nothing is added.
    const std::uint32_t rest = 8 * bytes - message_bits;
    if (rest >= 4) {
        expected.push_back(kEndMark);
        for (std::uint32_t zeros = rest - 4; zeros >= 3; zeros -= 3) expected.push_back(kO);
    }
    return expected;
}

// Of the lowercase letters just e, o and y have codes in the job's table; the rest encode to
// nothing and are lost. Other coded characters, such as 'G' (symbol 39), are not picked up, so
// this suits lowercase words.
std::vector<std::uint32_t> CodedSymbolsOf(const char* word) {
    std::vector<std::uint32_t> symbols;
    for (const char* c = word; *c; ++c)
        if (*c == 'e' || *c == 'o' || *c == 'y')
            symbols.push_back(static_cast<std::uint32_t>(*c - 32));
    return symbols;
}

// What the jobs hand over, word by word.
struct SeenWords {
    std::mutex mutex;
    // Word indexes in order of arrival; with several threads the words of different jobs may
    // interleave.
    std::vector<std::uint32_t> order;
    // Indexed by word, then one decoded symbol list for each job that handed the word over.
    std::vector<std::vector<std::vector<std::uint32_t>>> decodings;
} g_seen;

// Called by the jobs, possibly from several threads at once, so all recording happens under the
// lock. The symbols are copied out and widened from bytes. An index beyond the word list is still
// added to the order, so it upsets the count the tests check.
void RecordWord(std::uint32_t word, const unsigned char* symbols, std::uint32_t count) {
    std::lock_guard lock(g_seen.mutex);
    g_seen.order.push_back(word);
    if (word < g_seen.decodings.size())
        g_seen.decodings[word].emplace_back(symbols, symbols + count);
}

class HuffmanCompressionTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_compstruct = {};
        kx::global_compstruct.request_secs = 0;  // one pass is enough here
        // A recognisable value: a test that finds it unchanged knows that no rate was stored.
        kx::global_compstruct.iterspersec = 1234.5;
        // Sizes the per-word lists before any job can report; without them RecordWord would drop
        // the decodings.
        ClearSeen();
        kx::SetCompWordObserver(RecordWord);
    }
    void TearDown() override {
        // Taken out first, so that nothing is recorded while the engine is torn down.
        kx::SetCompWordObserver(nullptr);
        EngineTest::TearDown();
    }
    static void ClearSeen() {
        std::lock_guard lock(g_seen.mutex);
        g_seen.order.clear();
        g_seen.decodings.assign(std::size(kx::wordcatarray), {});
    }
    static std::size_t WordsSeen() {
        std::lock_guard lock(g_seen.mutex);
        return g_seen.order.size();
    }
    // Every word decoded `jobs` times, each time as the code predicts.
    static void ExpectJobsDecodedEveryWord(std::size_t jobs) {
        // Takes the lock itself, so a caller must not hold it. The order of the words is not
        // compared, because it varies with threads.
        std::lock_guard lock(g_seen.mutex);
        ASSERT_EQ(g_seen.order.size(), jobs * std::size(kx::wordcatarray));
        for (std::size_t w = 0; w < std::size(kx::wordcatarray); ++w) {
            const std::vector<std::uint32_t> message = CodedSymbolsOf(kx::wordcatarray[w]);
            // The codes of e, o and y are three bits each. The job reads back bits / 8 + 1 bytes,
            // so 9 bits give 2 bytes and 16 bits give 3.
            const auto bits = static_cast<std::uint32_t>(3 * message.size());
            const std::vector<std::uint32_t> expected =
                ExpectedDecoding(message, bits, bits / 8 + 1);
            ASSERT_EQ(g_seen.decodings[w].size(), jobs) << kx::wordcatarray[w];
            for (const auto& decoded : g_seen.decodings[w])
                EXPECT_EQ(decoded, expected) << kx::wordcatarray[w];
        }
    }
};

TEST_F(HuffmanCompressionTest, TheTextIsFiftyWordsOf576Characters) {
    ASSERT_EQ(std::size(kx::wordcatarray), 50u);
    std::size_t characters = 0;
    for (const char* word : kx::wordcatarray) characters += std::strlen(word);
    EXPECT_EQ(characters, 576u);
    EXPECT_STREQ(kx::wordcatarray[0], "wordone");
    EXPECT_STREQ(kx::wordcatarray[21], "wordtentytwo");
    EXPECT_STREQ(kx::wordcatarray[31], "wordfityone");
    EXPECT_STREQ(kx::wordcatarray[35], "werefiftyfive");
    EXPECT_STREQ(kx::wordcatarray[49], "wordseventy");
}

TEST_F(HuffmanCompressionTest, TheFixedTableCodesNineSymbolsWithSymbol19AsTheEndMark) {
    CodeTable table(JobFrequencies(), kAlphabet);
    EXPECT_EQ(table.hcode.nch, kAlphabet);
    // Joined nodes are numbered on from the alphabet, so eight of them end at 104. Seven codes of
    // three bits and two of four fill the tree: 7/8 + 2/16 = 1.
    EXPECT_EQ(table.hcode.nodemax, kAlphabet + 8);  // eight joins for nine leaves
    EXPECT_EQ(table.ilong, kEndMark);
    EXPECT_EQ(table.nlong, 4u);
    for (std::uint32_t symbol = 0; symbol < kAlphabet; ++symbol) {
        auto it = kJobCodes.find(symbol);
        EXPECT_EQ(table.Code(symbol), it == kJobCodes.end() ? "" : it->second)
            << "symbol " << symbol;
        if (it == kJobCodes.end()) {
            EXPECT_EQ(table.hcode.icod[symbol + 1], 0u) << "symbol " << symbol;
        }
    }
    EXPECT_EQ(table.Code(kE), "001");
    EXPECT_EQ(table.Code(kO), "000");
    EXPECT_EQ(table.Code(kY), "011");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HuffmanCompressionTest, CodesAreCompleteAndPrefixFreeForOtherTables) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> weights;  // of symbols 0, 1, ...
        // The first symbol among those with the longest code. In "gaps" the weights 2 and 1 join
        // to 3, then with the other 2 to 5, with 7 to 12 and with 9 to 21, so one 2 and the 1 lie
        // four deep; symbol 4 is that 2 and comes before symbol 9.
        std::uint32_t ilong;
        std::uint32_t nlong;
    } cases[] = {
        {"two symbols", {3, 1}, 0, 1},
        {"one rare among three", {5, 5, 1}, 0, 2},
        {"powers of two", {1, 2, 4, 8, 16, 32}, 0, 5},
        {"rising weights", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 6},
        {"gaps", {0, 7, 0, 0, 2, 0, 2, 9, 0, 1}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto nch = static_cast<std::uint32_t>(c.weights.size());
        // Slot 0 is padding, as the weights are read from index 1.
        std::vector<std::uint32_t> nfreq(1, 0);
        nfreq.insert(nfreq.end(), c.weights.begin(), c.weights.end());
        CodeTable table(nfreq, nch);
        EXPECT_EQ(table.ilong, c.ilong);
        EXPECT_EQ(table.nlong, c.nlong);
        // A full tree: the code lengths meet Kraft's sum exactly.
        std::uint64_t kraft = 0;
        std::vector<std::uint32_t> message;
        for (std::uint32_t s = 0; s < nch; ++s) {
            EXPECT_EQ(table.hcode.ncod[s + 1] == 0, c.weights[s] == 0) << "symbol " << s;
            // A symbol without a code has length 0 and would by itself add the whole 2^32 to the
            // sum.
            if (c.weights[s] == 0) continue;
            // A code of n bits covers 2^(32 - n) of 2^32 parts. "powers of two" has lengths 5, 5,
            // 4, 3, 2 and 1, adding 2^27 + 2^27 + 2^28 + 2^29 + 2^30 + 2^31 = 2^32.
            kraft += std::uint64_t{1} << (32 - table.hcode.ncod[s + 1]);
            message.push_back(s);
        }
        EXPECT_EQ(kraft, std::uint64_t{1} << 32);
        // Each coded symbol encodes and decodes to itself; no code is a prefix of another.
        CodeBuffer buffer(256);
        std::uint32_t nb = 0;
        for (std::uint32_t s : message) buffer.Encode(s, &nb, table.hcode);
        // The second round starts wherever the first one ended, often inside a byte: after "powers
        // of two" it begins at bit 20.
        for (std::uint32_t s : message) buffer.Encode(s, &nb, table.hcode);
        std::vector<std::uint32_t> twice = message;
        twice.insert(twice.end(), message.begin(), message.end());
        std::vector<std::uint32_t> decoded = DecodeAll(buffer.code, (nb + 7) / 8, table.hcode);
        // The zero bits that pad the last byte may decode to extra symbols, so only the leading
        // part is compared.
        ASSERT_GE(decoded.size(), twice.size());
        EXPECT_EQ(std::vector<std::uint32_t>(decoded.begin(), decoded.begin() + twice.size()),
                  twice);
    }
}

TEST_F(HuffmanCompressionTest, SiftDownKeepsTheLighterChildAndStopsOnEqualWeights) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> nprob;  // weights of nodes 1, 2, ...
        std::vector<std::uint32_t> index;  // heap positions 1..n before
        // The heap position whose node is to sink; positions above it are left alone.
        std::uint32_t i;
        std::vector<std::uint32_t> after;
    } cases[] = {
        {"equal weights stay", {1, 1, 1}, {1, 2, 3}, 1, {1, 2, 3}},
        {"equal children: the left one rises", {5, 3, 3}, {1, 2, 3}, 1, {2, 1, 3}},
        {"the lighter right child rises", {5, 4, 2}, {1, 2, 3}, 1, {3, 2, 1}},
        {"a top equal to its lighter child stays", {3, 3, 4}, {1, 2, 3}, 1, {1, 2, 3}},
        {"a lone left child", {5, 1}, {1, 2}, 1, {2, 1}},
        {"down two levels", {9, 2, 3, 1, 4}, {1, 2, 3, 4, 5}, 1, {2, 4, 3, 1, 5}},
        {"from the middle", {1, 9, 3, 2, 1}, {1, 2, 3, 4, 5}, 2, {1, 5, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> nprob(1, 0);
        nprob.insert(nprob.end(), c.nprob.begin(), c.nprob.end());
        std::vector<std::uint32_t> index(1, 0);
        index.insert(index.end(), c.index.begin(), c.index.end());
        // The index holds node numbers and the weights are looked up through it. In "down two
        // levels" node 1 (weight 9) changes places with node 2 (weight 2), then with node 4
        // (weight 1) from position 4, giving 2, 4, 3, 1, 5. The length passed limits the children:
        // with two entries there is no right child to compare.
        kx::hufapp(index.data(), nprob.data(), static_cast<std::uint32_t>(c.index.size()), c.i);
        EXPECT_EQ(std::vector<std::uint32_t>(index.begin() + 1, index.end()), c.after);
    }
}

TEST_F(HuffmanCompressionTest, WordoneEncodesToNineBitsAndDecodesWithTheEndMarkAndOneLeftoverO) {
    CodeTable table(JobFrequencies(), kAlphabet);
    CodeBuffer buffer(256);
    std::uint32_t nb = 0;
    for (const char* c = "wordone"; *c; ++c)
        buffer.Encode(static_cast<std::uint32_t>(*c - 32), &nb, table.hcode);
    EXPECT_EQ(nb, 9u);
    // Taken before the end mark is written, as the job does, so the mark is read back just as far
    // as it fits in these bytes.
    const std::uint32_t nh = nb / 8 + 1;
    EXPECT_EQ(nh, 2u);
    buffer.Encode(table.ilong, &nb, table.hcode);
    EXPECT_EQ(nb, 13u);
    // o 000, o 000, e 001, end mark 1110, least significant bit first.
    EXPECT_EQ(buffer.code[1], 0x00);
    // The last bit of "e" is bit 0, the end mark's 1, 1, 1, 0 fill bits 1 to 4, and the three bits
    // left are zero, which is the code of "o".
    EXPECT_EQ(buffer.code[2], 0x0F);
    EXPECT_EQ(DecodeAll(buffer.code, nh, table.hcode),
              (std::vector<std::uint32_t>{kO, kO, kE, kEndMark, kO}));
}

TEST_F(HuffmanCompressionTest, TheFiftyWordsGive162CodedSymbolsIn486Bits) {
    CodeTable table(JobFrequencies(), kAlphabet);
    std::uint32_t total = 0;
    std::uint32_t fewest = 0xFFFFFFFFu;
    std::uint32_t most = 0;
    std::size_t symbols = 0;
    for (const char* word : kx::wordcatarray) {
        // A new buffer and bit count for each word, so nb is the length of that word alone.
        CodeBuffer buffer(256);
        std::uint32_t nb = 0;
        for (const char* c = word; *c; ++c)
            buffer.Encode(static_cast<std::uint32_t>(*c - 32), &nb, table.hcode);
        EXPECT_EQ(nb, 3 * CodedSymbolsOf(word).size()) << word;
        symbols += CodedSymbolsOf(word).size();
        total += nb;
        fewest = std::min(fewest, nb);
        most = std::max(most, nb);
    }
    EXPECT_EQ(symbols, 162u);
    EXPECT_EQ(total, 486u);
    // One coded letter in the shortest case and five in the longest, so even with the end mark a
    // word takes at most 19 bits, far below the 256 bytes of the buffer.
    EXPECT_EQ(fewest, 3u);
    EXPECT_EQ(most, 15u);
}

TEST_F(HuffmanCompressionTest, EncodeThenDecodeGivesBackTheMessage) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> message;
    } cases[] = {
        {"no coded symbol: the end mark alone", {}},
        {"one e", {kE}},
        {"oo: the end mark is cut off at the message's last byte", {kO, kO}},
        {"all nine", {9, 19, 29, 39, 49, 59, 69, 79, 89}},
        {"end marks inside", {19, 19, 39, 19}},
        {"two bytes exactly", {39, 39, 39, 39}},
        {"a long run", std::vector<std::uint32_t>(60, kY)},
    };
    CodeTable table(JobFrequencies(), kAlphabet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeBuffer buffer(256);
        std::uint32_t nb = 0;
        std::uint32_t bits = 0;
        for (std::uint32_t s : c.message) {
            buffer.Encode(s, &nb, table.hcode);
            // at() throws for a symbol that has no code, so a message may hold just the nine coded
            // symbols.
            bits += static_cast<std::uint32_t>(kJobCodes.at(s).size());
        }
        ASSERT_EQ(nb, bits);
        // A message that fills its bytes exactly gets one more: four codes of 39 are 16 bits and
        // give 3 bytes, so the end mark fits. Six bits for "oo" give 1 byte, and it does not.
        const std::uint32_t nh = nb / 8 + 1;
        buffer.Encode(table.ilong, &nb, table.hcode);
        ASSERT_EQ(nb, bits + 4);
        // As the job reads it: the bytes of the message only.
        EXPECT_EQ(DecodeAll(buffer.code, nh, table.hcode), ExpectedDecoding(c.message, bits, nh));
        // Read to the last byte written: the message, the end mark, then leftover zeros.
        const std::uint32_t written = (nb + 7) / 8;
        std::vector<std::uint32_t> whole = c.message;
        whole.push_back(kEndMark);
        // At most seven bits are left, so at most two "o"s follow. For "oo" the mark ends at bit
        // 10 of 16, and the six zeros read as two.
        for (std::uint32_t zeros = 8 * written - nb; zeros >= 3; zeros -= 3) whole.push_back(kO);
        EXPECT_EQ(DecodeAll(buffer.code, written, table.hcode), whole);
    }
}

TEST_F(HuffmanCompressionTest, SymbolsWithoutACodeOrOutOfRangeAddNoBits) {
    CodeTable table(JobFrequencies(), kAlphabet);
    // The first five are inside the alphabet but have weight 0; the rest are outside it. The last
    // wraps to 0 when one is added to index the tables, so a range test on the sum would let it
    // through.
    const std::uint32_t symbols[] = {0, 8, 10, 68, 95, kAlphabet, kAlphabet + 1, 1000, 0xFFFFFFFFu};
    for (std::uint32_t s : symbols) {
        CodeBuffer buffer(256);
        // A nonzero pattern, because a write of zero bits into a cleared byte could not be seen.
        buffer.code[1] = 0xAB;
        std::uint32_t nb = 0;
        buffer.Encode(s, &nb, table.hcode);
        EXPECT_EQ(nb, 0u) << "symbol " << s;
        EXPECT_EQ(buffer.code[1], 0xAB) << "symbol " << s;
        EXPECT_EQ(buffer.lcode, 256u);
    }
}

TEST_F(HuffmanCompressionTest, TheDecoderWalksEveryBitPositionAndStopsOnExhaustedInput) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;  // bytes 1..lcode
        std::vector<std::uint32_t> symbols;
        // Bits consumed, including those of a code that was cut off: 0x07 gives 1110 and 000, and
        // the eighth bit starts a code that cannot finish, yet it is counted.
        std::uint32_t nb_after;
    } cases[] = {
        {"no bytes", {}, {}, 0},
        {"ones", {0xFF}, {39, 39}, 8},
        {"bit 7 closes a code", {0x80, 0x00}, {kO, kO, 9, kO, kO}, 16},
        {"a code across bytes", {0xC0, 0x03}, {kO, kO, 39, kO, kO}, 16},
        {"a cut-off code", {0x07}, {kEndMark, kO}, 8},
    };
    CodeTable table(JobFrequencies(), kAlphabet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder reads from byte 1, so byte 0 is padding.
        std::vector<unsigned char> code(c.bytes.size() + 1, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), code.begin() + 1);
        const auto lcode = static_cast<std::uint32_t>(c.bytes.size());
        std::vector<std::uint32_t> symbols;
        std::uint32_t nb = 0;
        std::uint32_t ich = 0;
        for (int call = 0; call < 20; ++call) {
            kx::hufdec(&ich, code.data(), lcode, &nb, &table.hcode);
            if (ich == kAlphabet) break;
            symbols.push_back(ich);
        }
        // Shows that the loop ended on exhausted input and not by reaching its limit of 20 calls.
        EXPECT_EQ(ich, kAlphabet);
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(nb, c.nb_after);
        // Once exhausted, the decoder reads nothing more.
        kx::hufdec(&ich, code.data(), lcode, &nb, &table.hcode);
        EXPECT_EQ(ich, kAlphabet);
        EXPECT_EQ(nb, c.nb_after);
    }
}

TEST_F(HuffmanCompressionTest, TheCodeBufferGrowsByHalfAndKeepsItsBytes) {
    struct Case {
        std::uint32_t lcode;
        std::uint32_t symbols;  // e's, three bits each
        std::uint32_t lcode_after;
    } cases[] = {
        {256, 162, 256},  // the whole text's worth of bits never needs more room
        {2, 2, 2},        // byte 1 only
        {2, 3, 3},        // byte 2 reached: 2 -> 3
        {2, 30, 13},      // 2 -> 3 -> 4 -> 6 -> 9 -> 13
        {1, 8, 4},        // 1.5 x 1 would not grow: one byte more each time, 1 -> 2 -> 3 -> 4
        {10, 36, 15},     // byte 10 reached: 10 -> 15
    };
    CodeTable table(JobFrequencies(), kAlphabet);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lcode << " bytes, " << c.symbols << " symbols");
        CodeBuffer buffer(c.lcode);
        std::uint32_t nb = 0;
        // The buffer grows as soon as the byte to be written reaches lcode. Thirty e's are 90 bits
        // and need byte 12, so a start of 2 grows at bytes 2, 3, 4, 6 and 9 and ends at 13.
        for (std::uint32_t k = 0; k < c.symbols; ++k) buffer.Encode(kE, &nb, table.hcode);
        EXPECT_EQ(nb, 3 * c.symbols);
        EXPECT_EQ(buffer.lcode, c.lcode_after);
        const std::vector<std::uint32_t> decoded =
            DecodeAll(buffer.code, (nb + 7) / 8, table.hcode);
        // The zero bits after the last "e" may read as further "o"s, so just the first symbols are
        // compared. This also shows that each exchange of the buffer kept the earlier bytes.
        ASSERT_GE(decoded.size(), c.symbols);
        EXPECT_EQ(std::vector<std::uint32_t>(decoded.begin(), decoded.begin() + c.symbols),
                  std::vector<std::uint32_t>(c.symbols, kE));
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HuffmanCompressionTest, ACodeBufferThatCannotGrowStopsTheEncoderAndShutsDown) {
    CodeTable table(JobFrequencies(), kAlphabet);
    CodeBuffer buffer(2);
    std::uint32_t nb = 0;
    buffer.Encode(kY, &nb, table.hcode);
    buffer.Encode(kY, &nb, table.hcode);  // 011 011: six bits in byte 1
    // Many refusals are armed, not one, so a second attempt to grow in the next call would fail
    // too and show a second box.
    platform::fault::Arm(platform::fault::Point::Allocation, 0, 100);
    buffer.Encode(kY, &nb, table.hcode);  // two bits fit, the third needs byte 2
    EXPECT_EQ(nb, 8u);
    buffer.Encode(kY, &nb, table.hcode);
    EXPECT_EQ(nb, 8u);
    // The old buffer and its length stay paired after the failure, which the destructor relies on
    // to free it.
    EXPECT_EQ(buffer.lcode, 2u);
    EXPECT_EQ(buffer.code[1],
              0xB6);  // 0,1,1, 0,1,1, 0,1 from bit 0 up  // the bits written so far are kept
    EXPECT_TRUE(kx::FatalShutdownRequested());
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Fatal Memory Exception", platform::MessageIcon::Error}});
}

TEST_F(HuffmanCompressionTest, UnitOffsetVectorsAreZeroedFromLowToHigh) {
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {1, 1023}, {0, 256}, {1, 191}, {0, 0}, {-4, 4}};
    for (auto [nl, nh] : ranges) {
        std::uint32_t* l = kx::lvector(nl, nh);
        unsigned char* c = kx::cvector(nl, nh);
        ASSERT_NE(l, nullptr);
        ASSERT_NE(c, nullptr);
        for (std::int32_t i = nl; i <= nh; ++i) {
            // The zero test comes before the write, so an element that shared memory with an
            // earlier nonzero one would show here.
            EXPECT_EQ(l[i], 0u);
            EXPECT_EQ(c[i], 0u);
            // Multiplying by an odd number gives each index its own 32-bit value, so the second
            // loop would notice an overwritten neighbour. Negative indexes wrap in the same way in
            // both loops.
            l[i] = static_cast<std::uint32_t>(i) * 2654435761u;
            c[i] = static_cast<unsigned char>(i);
        }
        for (std::int32_t i = nl; i <= nh; ++i) {
            EXPECT_EQ(l[i], static_cast<std::uint32_t>(i) * 2654435761u);
            EXPECT_EQ(c[i], static_cast<unsigned char>(i));
        }
        kx::free_lvector(l, nl, nh);
        kx::free_cvector(c, nl, nh);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HuffmanCompressionTest, AVectorThatCannotBeHadShutsTheProgramDown) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_EQ(kx::lvector(1, 1023), nullptr);
    EXPECT_TRUE(kx::FatalShutdownRequested());
    // Cleared so that the second check proves that cvector raises the request itself.
    kx::ClearFatalShutdown();
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_EQ(kx::cvector(0, 256), nullptr);
    EXPECT_TRUE(kx::FatalShutdownRequested());
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Fatal Memory Exception", platform::MessageIcon::Error},
                   {"Allocation Error!", "Fatal Memory Exception", platform::MessageIcon::Error}});
    // Freeing a vector that was not obtained has to be harmless, since clean-up may meet a null
    // pointer.
    kx::free_lvector(nullptr, 1, 1023);
    kx::free_cvector(nullptr, 0, 256);
}

TEST_F(HuffmanCompressionTest, AJobDecodesEveryWordAsTheCodePredicts) {
    kx::StartCompJob();
    ExpectJobsDecodedEveryWord(1);
    std::vector<std::uint32_t> order(std::size(kx::wordcatarray));
    for (std::uint32_t w = 0; w < order.size(); ++w) order[w] = w;
    // A single job hands over the words in list order, 0 to 49. The order can be read without the
    // lock because the job has ended.
    EXPECT_EQ(g_seen.order, order);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(HuffmanCompressionTest, APassRunsTheSameJobsSingleAndMultiThreaded) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "multi-thread switch " << mode);
        kx::SetMultiThreadedPasses(mode == 1);
        // Without this the second mode would count the first mode's words as well and find twenty
        // jobs instead of ten.
        ClearSeen();
        EXPECT_NE(kx::DoCompIteration(10), kx::kFailedPass);
        ExpectJobsDecodedEveryWord(10);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HuffmanCompressionTest, AJobStopsAtTheFirstVectorItCannotHave) {
    // The job takes eight vectors: the code buffer, four tables, and the construction's
    // three work vectors. Every allocation from the failing one on is refused, so a job
    // that went on would show a second box.
    for (int skip = 0; skip <= 8; ++skip) {
        SCOPED_TRACE(testing::Message() << "allocations before the failure: " << skip);
        // The request and the boxes outlast a round, and a shutdown still pending would affect the
        // next job.
        kx::ClearFatalShutdown();
        messages.clear();
        ClearSeen();
        platform::fault::Arm(platform::fault::Point::Allocation, skip, 1000);
        kx::StartCompJob();
        platform::fault::DisarmAll();
        if (skip < 8) {
            EXPECT_TRUE(kx::FatalShutdownRequested());
            EXPECT_EQ(WordsSeen(), 0u);
            kxtest::ExpectMessages(messages, {{"Allocation Error!", "Fatal Memory Exception",
                                               platform::MessageIcon::Error}});
        } else {
            EXPECT_FALSE(kx::FatalShutdownRequested());
            EXPECT_EQ(WordsSeen(), std::size(kx::wordcatarray));
            EXPECT_TRUE(messages.messages().empty());
        }
    }
}

TEST_F(HuffmanCompressionTest, AFailedJobEndsThePassWithoutFurtherBoxes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "multi-thread switch " << mode);
        kx::SetMultiThreadedPasses(mode == 1);
        kx::ClearFatalShutdown();
        messages.clear();
        ClearSeen();
        // The handle and id arrays succeed; the third job's code table fails.
        platform::fault::Arm(platform::fault::Point::Allocation, 2 + 8 + 8 + 2, 1000);
        // Twenty allocations succeed. On one thread these are the two arrays, sixteen vectors of
        // two whole jobs, and the third job's code buffer and first table; its second table is
        // refused. With several threads the jobs' allocations mix, so the refusal can hit more
        // than one job, and each may show its own box.
        kx::DoCompIteration(10);
        platform::fault::DisarmAll();
        EXPECT_TRUE(kx::FatalShutdownRequested());
        const auto boxes = messages.messages();
        ASSERT_GE(boxes.size(), 1u);
        for (const auto& box : boxes) {
            EXPECT_EQ(box.text, "Allocation Error!");
            EXPECT_EQ(box.caption, "Fatal Memory Exception");
        }
        if (mode == 0) {
            // In a row: two whole jobs, then the failing one, and no job after it.
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(WordsSeen(), 2 * std::size(kx::wordcatarray));
        }
    }
}

TEST_F(HuffmanCompressionTest, MissingHandleArraysShutTheProgramDown) {
    for (int skip : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "array " << skip);
        kx::ClearFatalShutdown();
        messages.clear();
        platform::fault::Arm(platform::fault::Point::Allocation, skip);
        // Either array missing ends the pass before a job starts, so no word is seen.
        EXPECT_EQ(kx::DoCompIteration(10), kx::kFailedPass);
        EXPECT_TRUE(kx::FatalShutdownRequested());
        EXPECT_EQ(WordsSeen(), 0u);
        kxtest::ExpectMessages(messages, {{"Allocation Error!", "Fatal Memory Exception",
                                           platform::MessageIcon::Error}});
    }
    // The test entry under the shutdown stores no rate.
    kx::DoComp();
    // The shutdown requested in the last round is still in force here, and the rate keeps the
    // value SetUp gave it.
    EXPECT_EQ(kx::global_compstruct.iterspersec, 1234.5);
    EXPECT_EQ(WordsSeen(), 0u);
}

TEST_F(HuffmanCompressionTest, EachPassCounts5530BytesInEitherMode) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "multi-thread switch " << mode);
        kx::SetMultiThreadedPasses(mode == 1);
        // With request_secs 0 the entry runs exactly one pass of ten jobs, and the rate is
        // 5530 bytes over that pass's seconds, which it has also when it lasts under a
        // tick.
        ClearSeen();
        // Measures around the whole call, so it cannot be shorter than the pass timed inside it.
        const double taken = kxtest::SecondsTaken([] { kx::DoComp(); });
        ExpectJobsDecodedEveryWord(10);
        const double rate = kx::global_compstruct.iterspersec;
        ASSERT_TRUE(std::isfinite(rate));
        ASSERT_GT(rate, 0.0);
        // Dividing the bytes by the rate gives back the seconds the rate was based on: a rate of
        // 1,106,000 would mean 0.005 s. That must fit in the time measured outside.
        EXPECT_LE(5530.0 / rate, taken);
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(HuffmanCompressionTest, TheRateCoversTheRequestedSeconds) {
    kx::global_compstruct.request_secs = 1;
    kx::DoComp();
    const double rate = kx::global_compstruct.iterspersec;
    ASSERT_TRUE(std::isfinite(rate));
    EXPECT_GT(rate, 0.0);
    // At least a thousand whole ticks were timed. A pass's ticks exceed its own
    // microseconds by less than one tick, so the seconds the rate divides by are more than
    // (1000 - passes) ms, and the bytes compressed more than the rate times that.
    std::lock_guard lock(g_seen.mutex);
    // Each job hands over all fifty words once, so the words seen divided by fifty are the jobs
    // run.
    const std::size_t jobs = g_seen.order.size() / std::size(kx::wordcatarray);
    EXPECT_EQ(jobs % 10, 0u);
    const double passes = static_cast<double>(jobs / 10);
    // With 50 passes, 276,500 bytes took more than 0.95 s, so the rate must be below about
    // 291,053. From 1000 passes on the right side is zero or negative and the check holds for any
    // positive rate. With no pass at all it fails, as the left side is 0.
    EXPECT_GT(passes * 5530.0, rate * (1000.0 - passes) * 0.001);
}

}  // namespace
