#include "lib/zcore/co.h"

#include "lib/zcore/log.h"

#include <new>

namespace zcore::co_detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif
#else
constexpr bool POOLED = true;
#endif

constexpr std::size_t GRAIN = 32;      // frame sizes are rounded up to this
constexpr std::size_t LARGEST = 4096;  // larger frames go to new and delete
constexpr std::size_t CLASSES = LARGEST / GRAIN;

struct FreeBlock {
  FreeBlock* next;
};

// One thread's free frames by size class (plain data, so it stays readable while the
// thread's other objects end), given back to the system at the thread's end; a frame freed
// after that goes straight back too.
thread_local FreeBlock* free_lists[CLASSES];
thread_local bool pool_open = false;
thread_local bool pool_closed = false;

struct PoolCloser {
  ~PoolCloser() {
    pool_closed = true;
    for (std::size_t c = 0; c < CLASSES; ++c) {
      while (FreeBlock* b = free_lists[c]) {
        free_lists[c] = b->next;
        ::operator delete(b, (c + 1) * GRAIN);
      }
    }
  }
};

// Whether this thread's pool may be used (opened at its first use).
bool pool_usable() {
  if (pool_closed) return false;
  if (!pool_open) {
    thread_local PoolCloser closer;
    (void)closer;
    pool_open = true;
  }
  return true;
}

}  // namespace

void* frame_alloc(std::size_t size) {
  if (!POOLED || size == 0 || size > LARGEST) return ::operator new(size);
  const std::size_t c = (size - 1) / GRAIN;
  if (!pool_usable()) return ::operator new((c + 1) * GRAIN);
  if (FreeBlock* b = free_lists[c]) {
    free_lists[c] = b->next;
    return b;
  }
  return ::operator new((c + 1) * GRAIN);
}

void frame_free(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (!POOLED || size == 0 || size > LARGEST) {
    ::operator delete(ptr, size);
    return;
  }
  const std::size_t c = (size - 1) / GRAIN;
  if (!pool_usable()) {
    ::operator delete(ptr, (c + 1) * GRAIN);
    return;
  }
  auto* b = static_cast<FreeBlock*>(ptr);
  b->next = free_lists[c];
  free_lists[c] = b;
}

std::string routine_short_name(const char* signature) {
  return function_short_name(signature ? signature : "");
}

void PromiseBase::record_trace() {
  if (!chain || !chain->error_trace.empty()) return;
  for (const PromiseBase* f = chain->current_promise; f; f = f->parent) {
    chain->error_trace.insert(chain->error_trace.begin(), routine_short_name(f->routine));
  }
  if (chain->error_trace.empty()) chain->error_trace.push_back(routine_short_name(routine));
}

}  // namespace zcore::co_detail
