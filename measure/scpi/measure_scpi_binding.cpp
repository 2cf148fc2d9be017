#include "measure/scpi/measure_scpi_binding.h"

#include <atomic>

namespace {

// Written when the page is built and destroyed; the jobs that read it run later.
std::atomic<MeasureScpiBinding*> boundBinding{nullptr};

}  // namespace

MeasureScpiBinding::MeasureScpiBinding(TaskForMeasure& page) : page_(page) { boundBinding.store(this); }

MeasureScpiBinding::~MeasureScpiBinding()
{
    MeasureScpiBinding* self = this;
    boundBinding.compare_exchange_strong(self, nullptr);
}

MeasureScpiBinding* BoundMeasureScpi() { return boundBinding.load(); }
