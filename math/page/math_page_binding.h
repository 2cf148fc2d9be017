#pragma once
// The Math commands and menu handlers are plain functions: they reach their page through this
// binding, which the page holds as its last member, so the page is bound from its
// construction to its destruction.

class TaskForMath;

class MathPageBinding {
public:
    explicit MathPageBinding(TaskForMath& page);
    ~MathPageBinding();
    MathPageBinding(const MathPageBinding&) = delete;
    MathPageBinding& operator=(const MathPageBinding&) = delete;

private:
    TaskForMath& page_;
};

// The page that exists, or null before it is built and after it is gone.
TaskForMath* BoundMathPage();
