#pragma once
// The CURSor commands are plain functions: they reach their page through this binding, which
// the page holds as its last member, so the page is bound from its construction to its
// destruction. The handlers run as SCPI jobs, under _SysMutex.

class TaskForCursor;

class CursorScpiBinding {
public:
    explicit CursorScpiBinding(TaskForCursor& page);
    ~CursorScpiBinding();
    CursorScpiBinding(const CursorScpiBinding&) = delete;
    CursorScpiBinding& operator=(const CursorScpiBinding&) = delete;

    TaskForCursor& Page() { return page_; }

private:
    TaskForCursor& page_;
};

// The binding of the page that exists, or null before it is built and after it is gone.
CursorScpiBinding* BoundCursorScpi();
