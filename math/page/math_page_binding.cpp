#include "math/page/math_page_binding.h"

#include <atomic>

namespace {

// Written when the page is built and destroyed; the handlers that read it run later.
std::atomic<TaskForMath*> boundPage{nullptr};

}  // namespace

MathPageBinding::MathPageBinding(TaskForMath& page) : page_(page) { boundPage.store(&page_); }

MathPageBinding::~MathPageBinding()
{
    TaskForMath* self = &page_;
    boundPage.compare_exchange_strong(self, nullptr);
}

TaskForMath* BoundMathPage() { return boundPage.load(); }
