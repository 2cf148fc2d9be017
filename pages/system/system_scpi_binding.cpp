#include "pages/system/system_scpi_binding.h"

#include <atomic>

namespace {

// Written when the page is built and destroyed; the jobs that read it run later.
std::atomic<SystemScpiBinding*> boundBinding{nullptr};

}  // namespace

SystemScpiBinding::SystemScpiBinding(TaskForSystem& page) : page_(page) { boundBinding.store(this); }

SystemScpiBinding::~SystemScpiBinding()
{
    SystemScpiBinding* self = this;
    boundBinding.compare_exchange_strong(self, nullptr);
}

SystemScpiBinding* BoundSystemScpi() { return boundBinding.load(); }
