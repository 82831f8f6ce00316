/*
 * Keeps an optional replacement set of factories in a function-local static; while it is empty,
 * callers get the linked set, built once on first use.
 */
#include "module/ModuleObjects.h"

#include <optional>

namespace {
std::optional<TModuleFactories> &replaced()
{
    static std::optional<TModuleFactories> factories;
    return factories;
}
} // namespace

const TModuleFactories &ModuleFactories()
{
    static const TModuleFactories linked = LinkedModuleFactories();
    return replaced() ? *replaced() : linked;
}

void SetModuleFactories(TModuleFactories factories)
{
    replaced() = std::move(factories);
}

void ResetModuleFactories()
{
    replaced().reset();
}
