// dotXSI scenes are text from outside: every token reader must finish over any bytes (zero bytes
// inside words included) without a fault, a write past its buffers or a loop that takes
// nothing. The input runs once as it is and once with a run of 2,000 characters in its middle,
// so tokens far over the buffer's length come up whatever the fuzzer's input length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

void RunReaders(std::string_view text, uint8_t order) {
  CTextReader reader(text);
  std::string value;
  int number = 0;
  float real = 0, vector[4], matrix[16];
  constexpr size_t kReaders = 11;
  // Every round of the readers holds one that takes a token: a text of n characters must end
  // within n + 1 rounds.
  const size_t limit = kReaders * (text.size() + 2);
  for (size_t step = 0; !reader.AtEnd(); ++step) {
    if (step > limit) std::abort();
    switch ((step + order) % kReaders) {
      case 0: XsiSkipSeparators(reader); break;
      case 1: XsiReadToken(reader, value); break;
      case 2: XsiExpectToken(reader, "SI_Mesh"); break;
      case 3: XsiMatchToken(reader, "}"); break;
      case 4: XsiSkipToToken(reader, "{"); break;
      case 5: XsiSkipBlock(reader); break;
      case 6: XsiReadInt(reader, number); break;
      case 7: XsiReadFloat(reader, real); break;
      case 8: XsiReadVector3(reader, vector); break;
      case 9: XsiReadMatrix(reader, matrix); break;
      default: XsiReadQuotedString(reader, value); break;
    }
    if (value.size() >= kXsiTokenSize) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint8_t order = size > 0 ? data[0] : 0;
  RunReaders(text, order);

  std::string stretched(text.substr(0, size / 2));
  stretched.append(2000, size > 0 ? char(data[size / 2]) : 'a');
  stretched.append(text.substr(size / 2));
  RunReaders(stretched, uint8_t(order + 1));

  const std::string first(text.substr(0, size / 2)), second(text.substr(size / 2));
  if (CompareModelNames(first.c_str(), second.c_str(), order & 1) !=
      CompareModelNames(second.c_str(), first.c_str(), order & 1))
    std::abort();
  return 0;
}
