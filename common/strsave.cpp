// The text store: copies kept in one process-wide list under a lock.
#include "common/strsave.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "common/log.h"

namespace {

struct Store {
  std::mutex lock;
  std::vector<std::unique_ptr<char[]>> texts;
};

Store& TheStore() {
  static Store* store = new Store;  // lives as long as the process
  return *store;
}

}  // namespace

const char* Strsave(const char* text) {
  if (text == nullptr) text = "";
  std::size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (!copy) {
    ErrorBox(30002, "Out of memory");
    return "<<out of memory>>";
  }
  std::memcpy(copy.get(), text, size);
  Store& store = TheStore();
  std::lock_guard guard(store.lock);
  store.texts.push_back(std::move(copy));
  return store.texts.back().get();
}

void StrFreeAll() {
  Store& store = TheStore();
  std::lock_guard guard(store.lock);
  store.texts.clear();
}
