#include "measure/cursor_scpi/cursor_scpi_binding.h"

#include <atomic>

namespace {

// Written when the page is built and destroyed; the jobs that read it run later.
std::atomic<CursorScpiBinding*> boundBinding{nullptr};

}  // namespace

CursorScpiBinding::CursorScpiBinding(TaskForCursor& page) : page_(page) { boundBinding.store(this); }

CursorScpiBinding::~CursorScpiBinding()
{
    CursorScpiBinding* self = this;
    boundBinding.compare_exchange_strong(self, nullptr);
}

CursorScpiBinding* BoundCursorScpi() { return boundBinding.load(); }
