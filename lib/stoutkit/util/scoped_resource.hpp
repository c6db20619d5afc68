#pragma once

#include <functional>
#include <utility>

namespace stoutkit { namespace util {

// Owns a plain resource value (a pointer or handle) together with the function that
// releases it. The resource is released exactly once: by release() or by the
// destructor, whichever comes first. Not copyable, since a copy would release the
// resource twice; moving hands the resource and its deleter over, leaving the source
// with nothing to release.
template <typename T>
class scoped_resource
{
public:
    using deleter_type = std::function<void(T&)>;

    scoped_resource() : _resource(), _deleter() {}

    scoped_resource(T resource, deleter_type deleter)
        : _resource(std::move(resource)), _deleter(std::move(deleter))
    {
    }

    scoped_resource(const scoped_resource&) = delete;
    scoped_resource& operator=(const scoped_resource&) = delete;

    scoped_resource(scoped_resource&& other) noexcept
        : _resource(std::move(other._resource)), _deleter(std::move(other._deleter))
    {
        other._deleter = nullptr;
    }

    scoped_resource& operator=(scoped_resource&& other) noexcept
    {
        if (this != &other) {
            release();
            _resource = std::move(other._resource);
            _deleter = std::move(other._deleter);
            other._deleter = nullptr;
        }
        return *this;
    }

    ~scoped_resource() { release(); }

    // Runs the deleter on the resource once; later calls do nothing. The resource
    // value itself is left as it was.
    void release()
    {
        if (_deleter) {
            _deleter(_resource);
            _deleter = nullptr;
        }
    }

    T& get() { return _resource; }
    const T& get() const { return _resource; }
    operator T() const { return _resource; }

protected:
    T _resource;
    deleter_type _deleter;
};

}}  // namespace stoutkit::util
