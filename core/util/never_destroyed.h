#pragma once
// Holds an object for the rest of the process: its destructor never runs. For objects that
// detached threads use until the process ends, so that exit never tears them down under
// those threads.

#include <utility>

template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) : value_(std::forward<Args>(args)...)
    {
    }
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& operator*() { return value_; }
    T* operator->() { return &value_; }

private:
    union {
        T value_;
    };
};
