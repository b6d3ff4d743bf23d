// A hook that is never null: it starts as its do-nothing default, and setting it to null puts
// the default back, so a caller calls it without asking whether it is set.
#pragma once

template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> {
 public:
  using Func = R (*)(Args...);
  constexpr explicit Hook(Func fallback) : Fn(fallback), Fallback(fallback) {}
  Hook& operator=(Func fn) {
    Fn = fn ? fn : Fallback;
    return *this;
  }
  R operator()(Args... args) const { return Fn(args...); }
  // True when something other than the default is installed.
  bool Installed() const { return Fn != Fallback; }

 private:
  Func Fn;
  Func Fallback;
};
