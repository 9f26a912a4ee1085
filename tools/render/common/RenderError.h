#pragma once

#include <stdexcept>
#include <string>

namespace velvet::render
{
/** A failure the user can act on. Its message is printed as one line on
    stderr, prefixed with the program name; the program exits with 1. */
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A mistake on the command line: printed like RenderError, exit code 2. */
struct UsageError : RenderError
{
    using RenderError::RenderError;
};
} // namespace velvet::render
