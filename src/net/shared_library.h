#pragma once
// A system library opened when its first call is made rather than linked, for the libraries whose
// loading would otherwise slow every start (curl_calls, openssl_calls). Opened for good: what is
// made with it may live until the process ends.
#include <string>

namespace net {

class SharedLibrary {
public:
    // `what` names the library in the failure texts, such as "The HTTP library".
    SharedLibrary(const char* soname, const char* what) : soname_(soname), what_(what) {}

    // False, with `failure` set to "<what> could not be loaded: <the loader's reason>", when the
    // library cannot be opened.
    bool open(std::string& failure);

    // Sets `out` to the entry point `name`; false, with `failure` set to "<what> <soname> has no
    // <name>.", when the library has none.
    template <typename Fn>
    bool find(const char* name, Fn& out, std::string& failure) const
    {
        out = reinterpret_cast<Fn>(symbol(name, failure));
        return out != nullptr;
    }

private:
    void* symbol(const char* name, std::string& failure) const;

    const char* soname_;
    const char* what_;
    void* handle_ = nullptr;
};

}  // namespace net
