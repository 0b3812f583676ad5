#pragma once
// Readable reports of C++ exceptions for logs and failure messages. C++ keeps no call stack in an
// exception, so a report is the chain of causes, each as "<type>: <message>", ending with the
// outermost one.
#include <exception>
#include <string>

namespace base {

// Demangled type name of the exception ("std::runtime_error"); "unknown exception" for a
// thrown value that is not a std::exception.
std::string exception_type_name(const std::exception_ptr& error);

// The exception's own text (what()); empty for a value that is not a std::exception.
std::string exception_message(const std::exception_ptr& error);

// The report: nested causes first (each followed by a "direct cause" line), then the exception's
// own "<type>: <message>" line. No final line feed.
std::string exception_trace_text(const std::exception_ptr& error);

}  // namespace base
