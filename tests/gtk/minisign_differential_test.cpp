// The signature check against Debian's minisign itself: a fresh key signs a
// manifest (in both of minisign's forms), the signature file is edited in the
// ways a server or a careless tool could, and the client must accept exactly
// what `minisign -V` accepts. Where minisign reads a file it never writes
// (text after the fourth line, a CR inside a line, which cuts the line
// there), the client is stricter; those cases are marked and still checked
// against minisign, so that a change on either side shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "backend/common/minisign_verifier.h"
#include "fakes/test_files.h"

namespace brek::test {
namespace {

// Has the installed minisign sign a small manifest, edits the signature file in many ways and
// compares the verdict of minisign -V with the client's on the same bytes. The suite makes one key
// and two signature files in a temporary directory; each case then splits a file into lines, runs
// its edit, writes the result and asks both sides. An edit turns the lines into the whole file
// text, so it can change line ends or drop lines as well. The expected answer comes from minisign
// itself, except in cases marked stricter, where the two must disagree.
const std::string kData = "version=1.0.0\r\nBrekmoor|http://127.0.0.1:18731/files/brekmoor|00\r\n";

std::string ReadAll(const std::string& path) {
  // Binary, so that CR and NUL bytes arrive unchanged. A file that cannot be opened gives an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  // The stream is a temporary and closes at the end of this statement, so the text is written out
  // before a command reads the file.
  std::ofstream(path, std::ios::binary) << text;
}

int RunCommand(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // A command ended by a signal gives -1, which no caller takes for success. A program that is not
  // installed makes the shell exit with 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shifts in six bits per character and takes out a byte whenever eight are waiting. For "QUI=" the
// values 16 and 20 give 1044, and 1044 >> 4 = 65; adding 8 gives the second byte, 66. Expects only
// characters of the alphabet before the padding.
std::vector<std::uint8_t> FromBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Older bits remain above the byte; the cast drops them.
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

std::string ToBase64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) |
                            (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A last line without a line end still counts, and a CR stays part of its line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  // Each line gets a line end, the last one too, so a file that ends in one comes back unchanged
  // from SplitLines.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Adds the group order L to the 32-byte little-endian S of a signature line
// (base64 of algorithm, key id and signature): the same signature, written
// a second way.
std::string WithSPlusL(const std::string& signatureLine, std::size_t sAt) {
  static const std::uint8_t kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  std::vector<std::uint8_t> raw = FromBase64(signatureLine);
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // Adds from the lowest byte up: 0x20 + 0xed = 0x10d stores 0x0d and carries 1. With S below L
    // the sum stays under 2^254, so nothing is carried out of the last byte.
    const unsigned sum = raw[sAt + i] + kL[i] + carry;
    raw[sAt + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  return ToBase64(raw);
}

using Edit = std::function<std::string(std::vector<std::string>)>;

struct EditCase {
  // Also becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  Edit edit;
  bool stricter = false;  // minisign accepts it; the client does not
};

// GoogleTest finds this by its name and uses it to print the parameter in messages.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Lines(const std::vector<std::string>& l) {
  return JoinLines(l);
}

// Edits of one line (0 to 3) of the file.
Edit Change(std::size_t line, const std::function<void(std::string&)>& change) {
  // Captures by copy, because the edit runs long after the arguments of this call are gone.
  return [line, change](std::vector<std::string> l) {
    change(l[line]);
    return JoinLines(l);
  };
}
Edit Append(std::size_t line, const std::string& text) {
  return Change(line, [text](std::string& s) { s += text; });
}
Edit Prepend(std::size_t line, const std::string& text) {
  return Change(line, [text](std::string& s) { s = text + s; });
}
Edit Replace(std::size_t line, const std::string& text) {
  return Change(line, [text](std::string& s) { s = text; });
}
// The signature line holds 74 bytes and so ends in one padding sign; the global signature holds 64
// and ends in two.
Edit Unpadded(std::size_t line) {
  return Change(line, [](std::string& s) {
    while (s.back() == '=') s.pop_back();
  });
}
Edit SPlusL(std::size_t line, std::size_t sAt) {
  return Change(line, [sAt](std::string& s) { s = WithSPlusL(s, sAt); });
}

// Lines count from 0: untrusted comment, signature, trusted comment, global signature. The comment
// lengths include the line end: the prefix has 19 characters, and 19 + 1003 + 1 = 1023. Strings
// with a NUL are given their length, since a plain literal would end there.
const EditCase kEdits[] = {
    {"AsWritten", Lines},
    {"CrLfLineEnds",
     [](const std::vector<std::string>& l) {
       std::string out;
       for (const auto& line : l) out += line + "\r\n";
       return out;
     }},
    {"NoFinalLineEnd",
     [](const std::vector<std::string>& l) {
       std::string out = JoinLines(l);
       out.pop_back();
       return out;
     }},
    {"UntrustedPrefixWithoutItsSpace", Change(0, [](std::string& s) { s.erase(s.find(": ") + 1, 1); })},
    {"TrustedPrefixWithoutItsSpace", Change(2, [](std::string& s) { s.erase(s.find(": ") + 1, 1); })},
    {"CapitalUntrusted", Change(0, [](std::string& s) { s[0] = 'U'; })},
    {"ByteOrderMark", Prepend(0, "\xef\xbb\xbf")},
    {"SpaceBeforeTheSignature", Prepend(1, " ")},
    {"SpaceAfterTheSignature", Append(1, " ")},
    {"TabAfterTheSignature", Append(1, "\t")},
    {"TabBeforeTheGlobalSignature", Prepend(3, "\t")},
    {"SpaceAfterTheGlobalSignature", Append(3, " ")},
    {"SignatureWithoutPadding", Unpadded(1)},
    {"GlobalSignatureWithoutPadding", Unpadded(3)},
    {"BlankLineBeforeTheSignature", Prepend(1, "\n")},
    {"SignatureSPlusL", SPlusL(1, 2 + 8 + 32)},
    {"GlobalSignatureSPlusL", SPlusL(3, 32)},
    {"ChangedTrustedComment", Append(2, "x")},
    {"NulInTheUntrustedComment", Append(0, std::string("\0x", 2))},
    {"NulInTheTrustedComment", Append(2, std::string("\0", 1))},
    {"UntrustedCommentOf1023Bytes", Replace(0, "untrusted comment: " + std::string(1023 - 20, 'x'))},
    {"UntrustedCommentOf1024Bytes", Replace(0, "untrusted comment: " + std::string(1024 - 20, 'x'))},
    {"ThreeLines", [](std::vector<std::string> l) { return l[0] + "\n" + l[1] + "\n" + l[2] + "\n"; }},
    {"OtherAlgorithmTag", Change(1,
                                 [](std::string& s) {
                                   std::vector<std::uint8_t> raw = FromBase64(s);
                                   // Changes only the second byte of the algorithm tag; the key id
                                   // and signature stay as they were.
                                   raw[1] = 'X';
                                   s = ToBase64(raw);
                                 })},
    {"TextAfterTheFourthLine", Append(3, "\nmore"), true},
    {"CrAndTextInTheTrustedComment", Append(2, "\rX"), true},
    {"CrAndTextAfterTheGlobalSignature", Append(3, "\rX"), true},
};

class MinisignDifferentialTest : public ::testing::TestWithParam<EditCase> {
 public:
  static void SetUpTestSuite() {
    dir = new TempDir;
    const std::string& d = dir->Path();
    WriteAll(d + "/update.txt", kData);
    // The commands run in order and stop at the first failure, as signing needs the key. -W makes
    // a key without a password, so nothing waits for input. The result is kept for each test to
    // assert.
    ok =
        RunCommand("minisign -G -W -p " + d + "/k.pub -s " + d + "/k.key") == 0 &&
        RunCommand("minisign -S -s " + d + "/k.key -m " + d + "/update.txt -x " + d + "/prehashed.minisig") ==
            0 &&
        RunCommand("minisign -S -l -s " + d + "/k.key -m " + d + "/update.txt -x " + d + "/legacy.minisig") ==
            0;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

 protected:
  // Shared by all cases of the suite. The key, manifest and signatures are only read after the
  // setup, but edited.minisig is overwritten for each form.
  static inline TempDir* dir = nullptr;
  static inline bool ok = false;
};

TEST_P(MinisignDifferentialTest, TheClientAcceptsWhatMinisignAccepts) {
  ASSERT_TRUE(ok) << "minisign could not make a key and signatures";
  const std::string& d = dir->Path();
  const std::string key = ReadAll(d + "/k.pub");
  crypto::MinisignVerifier verifier;
  for (const char* form : {"prehashed", "legacy"}) {
    SCOPED_TRACE(form);
    const std::string original = ReadAll(d + "/" + form + ".minisig");
    const std::string edited = GetParam().edit(SplitLines(original));
    WriteAll(d + "/edited.minisig", edited);
    const bool minisign = RunCommand("minisign -V -q -p " + d + "/k.pub -m " + d + "/update.txt -x " + d +
                                     "/edited.minisig") == 0;
    std::string why;
    const bool client =
        verifier
            .VerifyMinisign(key, {reinterpret_cast<const std::byte*>(kData.data()), kData.size()}, edited,
                            why)
            .has_value();
    // If both sides refused everything, every plain comparison would still pass; the untouched
    // file must therefore be accepted by both.
    if (std::string_view(GetParam().name) == "AsWritten") {
      EXPECT_TRUE(minisign && client) << why;  // the harness itself works
    }
    if (GetParam().stricter) {
      // Both halves are checked, so the mark on the case has to go as soon as either side changes
      // its mind.
      EXPECT_TRUE(minisign) << "minisign now refuses it too";
      EXPECT_FALSE(client);
    } else {
      // Works in both directions: accepting what minisign refuses fails just like refusing what it
      // accepts.
      EXPECT_EQ(client, minisign) << why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, MinisignDifferentialTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brek::test
