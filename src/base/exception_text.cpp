/*
 * Turns an exception into text by rethrowing it and noting a type and a message for it and for its
 * nested causes. The chain is built outermost first, and causes are looked for only inside a
 * std::exception. The public functions each build it anew: two read its front, the third prints it
 * backwards. A null pointer gives an empty chain, for which each has its own fallback.
 */
#include "base/exception_text.h"

#include <QString>

#include <cstdlib>
#include <string>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace base {
namespace {

std::string demangle(const char* name)
{
    int status = 0;
    // The demangler returns a buffer from malloc, so it must be released with std::free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    std::string text = (status == 0 && out) ? std::string(out.get()) : std::string(name);
    // std::throw_with_nested wraps the thrown type; show the type the code threw.
    const std::string wrapper = "std::_Nested_exception<";
    // "std::_Nested_exception<std::runtime_error>" has 42 characters: dropping the 23 of the
    // prefix and the closing bracket leaves the 18 of "std::runtime_error".
    if (text.rfind(wrapper, 0) == 0 && text.back() == '>') {
        text = text.substr(wrapper.size(), text.size() - wrapper.size() - 1);
    }
    return text;
}

struct Link {
    std::string type;
    std::string message;
};

void collect(const std::exception_ptr& error, std::vector<Link>& chain)
{
    // Ends the recursion at a null pointer or once 33 links are held, so a very long chain is cut
    // at its innermost causes.
    if (!error || chain.size() > 32) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        chain.push_back({demangle(typeid(e).name()), e.what()});
        try {
            // Throws only if e carries a nested exception; the handler below then adds that cause
            // after e, which is already in the chain.
            std::rethrow_if_nested(e);
        } catch (...) {
            collect(std::current_exception(), chain);
        }
    } catch (const char* text) {
        // A null pointer can be thrown too, and building a std::string from it would be undefined
        // behaviour.
        chain.push_back({"const char*", text ? std::string(text) : std::string()});
    } catch (const std::string& text) {
        chain.push_back({"std::string", text});
    } catch (const QString& text) {
        chain.push_back({"QString", text.toStdString()});
    } catch (int value) {
        chain.push_back({"int", std::to_string(value)});
    } catch (long value) {
        chain.push_back({"long", std::to_string(value)});
    } catch (...) {
        // Any other thrown value: at least its type, which the runtime still knows.
        const std::type_info* type = abi::__cxa_current_exception_type();
        chain.push_back({type ? "thrown value of type " + demangle(type->name()) : std::string("unknown exception"),
                         std::string()});
    }
}

std::string line_of(const Link& link)
{
    return link.message.empty() ? link.type : link.type + ": " + link.message;
}

}  // namespace

std::string exception_type_name(const std::exception_ptr& error)
{
    std::vector<Link> chain;
    collect(error, chain);
    return chain.empty() ? std::string("unknown exception") : chain.front().type;
}

std::string exception_message(const std::exception_ptr& error)
{
    std::vector<Link> chain;
    collect(error, chain);
    return chain.empty() ? std::string() : chain.front().message;
}

std::string exception_trace_text(const std::exception_ptr& error)
{
    std::vector<Link> chain;
    collect(error, chain);
    if (chain.empty()) {
        return "unknown exception";
    }
    std::string text;
    // The chain starts with the outermost exception, so walking it in reverse puts the root cause
    // first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!text.empty()) {
            text += "\n\nThe above exception was the direct cause of the following exception:\n\n";
        }
        text += line_of(*it);
    }
    return text;
}

}  // namespace base
