#pragma once
// A server whose work can be stopped from another thread, for good: the
// statement it runs is cancelled, an apply in progress is rolled back (never
// half kept), and every later call fails at once. What committed before the
// interruption stays committed and is answered as such.

class Interruptible {
public:
    virtual ~Interruptible() = default;
    virtual void interrupt() noexcept = 0;
};
