#include "lib/zcore/co.h"

#include "lib/zcore/log.h"

namespace zcore::co_detail {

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
