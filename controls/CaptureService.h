#pragma once
// The pick-list service a lookup button hands itself to. The module's capture
// dialog implements it and registers its single instance when it is created,
// so that the buttons (which live below the screens) reach it without knowing
// it. One service at a time: registering replaces the previous one.

class TZPField;

class ICaptureService {
public:
    virtual ~ICaptureService() = default;
    // Shows the button's list of values and, when the user accepts a row,
    // copies it into the button's Valores and destination fields. True when a
    // row was accepted. Errors of the query itself are raised.
    virtual bool CapturarZPField(TZPField &button) = 0;
};

namespace CaptureService {

namespace detail {
inline ICaptureService *&slot()
{
    static ICaptureService *service = nullptr;
    return service;
}
} // namespace detail

inline void Register(ICaptureService *service) { detail::slot() = service; }
// Removes the service only when it is the registered one.
inline void Unregister(ICaptureService *service)
{
    if (detail::slot() == service)
        detail::slot() = nullptr;
}
// The registered service, or null.
inline ICaptureService *Current() { return detail::slot(); }

} // namespace CaptureService
