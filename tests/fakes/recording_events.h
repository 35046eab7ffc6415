#pragma once
// Records what a download raises: QueryFileInfo and Complete in a journal,
// the Loading counts in a list, the written blocks joined; a test may act
// from Loading.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/trx_download.h"

namespace brek::test {

class RecordingEvents : public DownloadEvents {
 public:
  std::vector<std::string> journal;
  std::vector<std::uint64_t> loading;
  std::string written;
  std::function<void(std::uint64_t)> onLoading;

  void QueryFileInfo(std::uint64_t total) override { journal.push_back("info " + std::to_string(total)); }
  void Written(std::span<const std::byte> block) override {
    written.append(reinterpret_cast<const char*>(block.data()), block.size());
  }
  void Loading(std::uint64_t received) override {
    loading.push_back(received);
    if (onLoading) onLoading(received);
  }
  void Complete() override { journal.push_back("complete"); }
};

}  // namespace brek::test
