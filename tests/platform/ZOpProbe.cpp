// A tiny companion-style library for the library-loading tests.
extern "C" {

__attribute__((visibility("default"))) int ZOpProbeAnswer()
{
    return 42;
}

// Counts its calls: a second load that really loaded a new copy would start at 0 again.
__attribute__((visibility("default"))) int ZOpProbeCount()
{
    static int calls = 0;
    return ++calls;
}
}
