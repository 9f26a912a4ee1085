#pragma once

#include <juce_events/juce_events.h>
#include <exception>
#include <optional>
#include <type_traits>

namespace velvet::render
{
/** Runs `function` on the JUCE message thread and waits for it, passing its
    result or exception back. A VST3 host must create, configure, prepare and
    delete plug-in instances on that thread; the main thread runs its
    dispatch loop while the renderer works on its own threads. */
template <typename Function>
auto onMessageThread (Function&& function) -> decltype (function())
{
    using Result = decltype (function());
    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
        return function();

    struct Call
    {
        Function& function;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<Result>, int, std::optional<Result>> result {};
    } call { function, nullptr, {} };

    mm->callFunctionOnMessageThread ([] (void* data) -> void*
    {
        auto& c = *static_cast<Call*> (data);

        try
        {
            if constexpr (std::is_void_v<Result>)
                c.function();
            else
                c.result.emplace (c.function());
        }
        catch (...)
        {
            c.error = std::current_exception();
        }

        return nullptr;
    }, &call);

    if (call.error != nullptr)
        std::rethrow_exception (call.error);

    if constexpr (! std::is_void_v<Result>)
        return std::move (*call.result);
}
} // namespace velvet::render
