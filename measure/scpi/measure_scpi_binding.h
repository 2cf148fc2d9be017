#pragma once
// The MEASure and DVM commands are plain functions: they reach their page through this
// binding, which the page holds as its last member, so the page is bound from its construction
// to its destruction. The handlers run as SCPI jobs, under _SysMutex, and so does everything
// they keep here.

#include "measure/scpi/measure_query_cache.h"

class TaskForMeasure;

class MeasureScpiBinding {
public:
    explicit MeasureScpiBinding(TaskForMeasure& page);
    ~MeasureScpiBinding();
    MeasureScpiBinding(const MeasureScpiBinding&) = delete;
    MeasureScpiBinding& operator=(const MeasureScpiBinding&) = delete;

    TaskForMeasure& Page() { return page_; }
    MeasureQueryCache& Cache() { return cache_; }

private:
    TaskForMeasure& page_;
    MeasureQueryCache cache_;
};

// The binding of the page that exists, or null before it is built and after it is gone.
MeasureScpiBinding* BoundMeasureScpi();
