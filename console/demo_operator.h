// Command operators: bind one function to the descriptors of its arguments,
// convert the words of a command line and call the function only when every
// word converts. The same operator makes bound script steps.
#ifndef DEMO_OPERATOR_H
#define DEMO_OPERATOR_H

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "demo_descriptor.h"
#include "demo_exec.h"

namespace demo_symbols {

// Step flags; the runners test bit 0 (a message box is 3).
enum oper_flag : int {
    oper_flag_none = 0,
    oper_flag_msgbox = 3,
};

using demo_args = std::vector<std::string>;

// A line of a script that answers a question of the step before it.
struct demo_answer_line {
    int line;          // 1-based line of the script
    std::string text;  // variables expanded, without its line end
};

// One bound step of a script: the words are converted again when it runs.
class demo_step {
public:
    const demo_operator* op;  // not owned
    demo_args args;           // exactly the operator's arity
    int line;                 // 1-based line of the script
    oper_flag flag;
    char script[32];          // the script's base name, at most 31 characters
    // The lines after it that its questions take, in order (a step whose command asks).
    std::vector<demo_answer_line> answers;

    demo_step(const demo_operator* o, demo_args a, int ln, oper_flag f, const char* script_name);
    virtual ~demo_step() = default;

    // Runs the step; while it runs, the questions of its flow take its answer lines
    // (demo_script_answer) and no other input. Lines no question took are reported.
    bool operator()() const;
};

// The next answer of the script step running on this thread: 1 with the line in `line`
// (cut to size - 1 characters), 0 when the step has no more answers, -1 when no script
// step runs here (the question goes to the console's input).
int demo_script_answer(char* line, size_t size);

class demo_operator {
public:
    using wrapper = demo_step;

    unsigned arity;
    const char* help;  // may be null
    // Its flow may ask the operator: in a script, the lines right after it that name no
    // command are its answers rather than steps.
    bool asks = false;

    demo_operator(unsigned n, const char* h) : arity(n), help(h) {}
    virtual ~demo_operator() = default;
    demo_operator(const demo_operator&) = delete;
    demo_operator& operator=(const demo_operator&) = delete;

    // Converts args (at least arity words); with run, calls the function and
    // passes only when it returned exactly 1.
    virtual bool test_op(const demo_args& args, bool run) const = 0;
    bool operator()(const demo_args& args) const { return test_op(args, true); }

    // A new step for a script line, or null when a word does not convert.
    virtual std::unique_ptr<wrapper> exuviate(const demo_args& args, const char* script, int line,
                                              oper_flag flag) const = 0;

    virtual void arghint(unsigned index) const = 0;
    virtual int argcomplete(unsigned index, char* word, int space) const = 0;
};

// The red block printed when argument index does not convert.
void demo_report_cast_failure(unsigned index);

// Whether a descriptor value of type V can be handed to a parameter of type P:
// integers or enumerations of the same width (the same bits), or a narrower
// V whose every value P holds.
template <class V, class P>
constexpr bool demo_fits() {
    if constexpr (!(std::is_integral_v<V> || std::is_enum_v<V>) || !(std::is_integral_v<P> || std::is_enum_v<P>)) {
        return false;
    } else {
        using IV = demo_compare_t<V>;
        using IP = demo_compare_t<P>;
        if (sizeof(IV) == sizeof(IP)) return true;
        if (sizeof(IV) > sizeof(IP)) return false;
        return std::is_signed_v<IV> ? std::is_signed_v<IP> : true;
    }
}

// How a converted value reaches a parameter of the function's declared type:
// the same type, a text for a char* parameter, or an integer/enumeration of
// the same width. Anything else is a catalogue mistake and does not compile.
template <class P, class V>
decltype(auto) demo_pass_as(const V& v) {
    using PP = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<PP, V>) {
        return (v);
    } else if constexpr (std::is_same_v<PP, char*> && std::is_same_v<V, const char*>) {
        // Module functions that take char* only read the word.
        return const_cast<char*>(v);
    } else if constexpr (std::is_same_v<PP, const void*> && std::is_same_v<V, const char*>) {
        return static_cast<const void*>(v);
    } else {
        static_assert(demo_fits<V, PP>(),
                      "argument descriptor does not match the function's parameter: a number or enumeration "
                      "descriptor must have the parameter's width, or a narrower one whose values all fit");
        return static_cast<PP>(v);
    }
}

// The operator over descriptors D...; the function is called through fn_type's
// own parameter types.
template <class... D>
class demo_operator_n : public demo_operator {
public:
    static constexpr unsigned N = sizeof...(D);
    using values = std::tuple<typename D::value_type...>;

    std::tuple<D...> descs;

    explicit demo_operator_n(const char* h, const D&... d) : demo_operator(N, h), descs(d...) {}

    bool test_op(const demo_args& args, bool run) const override {
        values v{};
        if (!convert_all(args, v, std::index_sequence_for<D...>{})) return false;
        if (!run) return true;
        return std::apply([this](const auto&... x) { return call(x...); }, v) == 1;
    }

    std::unique_ptr<wrapper> exuviate(const demo_args& args, const char* script, int line,
                                      oper_flag flag) const override {
        if constexpr (N == 0) {
            return std::make_unique<wrapper>(this, demo_args{}, line, flag, script);
        } else {
            if (!test_op(args, false)) return nullptr;
            demo_args mine(args.begin(), args.begin() + std::min<size_t>(args.size(), N));
            mine.resize(N);
            return std::make_unique<wrapper>(this, std::move(mine), line, flag, script);
        }
    }

    void arghint(unsigned index) const override {
        if constexpr (N == 0) {
            (void)index;
            demo_printf("void\n");
        } else {
            visit(index, [](const auto& d) {
                d.hint();
                return 0;
            });
        }
    }

    int argcomplete(unsigned index, char* word, int space) const override {
        return visit(index, [&](const auto& d) { return d.complete(word, space); });
    }

protected:
    virtual int call(const typename D::value_type&... v) const = 0;

private:
    template <size_t... I>
    bool convert_all(const demo_args& args, values& v, std::index_sequence<I...>) const {
        bool good = true;
        unsigned failed = 0;
        // Stop at the first word that fails; later words are not converted.
        ((good = good && convert_one<I>(args, v, failed)), ...);
        if (!good) {
            demo_report_cast_failure(failed);
            arghint(failed);
        }
        return good;
    }

    template <size_t I>
    bool convert_one(const demo_args& args, values& v, unsigned& failed) const {
        bool ok = false;
        const char* word = I < args.size() ? args[I].c_str() : "";
        std::get<I>(v) = variable_cast(std::get<I>(descs), word, ok);
        if (!ok) failed = static_cast<unsigned>(I);
        return ok;
    }

    template <class F>
    int visit(unsigned index, F&& f) const {
        int r = 0;
        visit_impl(index, f, r, std::index_sequence_for<D...>{});
        return r;
    }
    template <class F, size_t... I>
    void visit_impl(unsigned index, F& f, int& r, std::index_sequence<I...>) const {
        ((index == I ? (void)(r = f(std::get<I>(descs))) : (void)0), ...);
    }
};

// Binds function fn, whose parameter types are its own, to descriptors D...
template <class Fn, class... D>
class demo_bound_operator;

template <class R, class... P, class... D>
class demo_bound_operator<R (*)(P...), D...> final : public demo_operator_n<D...> {
    static_assert(sizeof...(P) == sizeof...(D), "one descriptor per parameter");

public:
    using func_t = R (*)(P...);
    func_t fn;

    demo_bound_operator(func_t f, const char* h, const D&... d) : demo_operator_n<D...>(h, d...), fn(f) {}

protected:
    int call(const typename D::value_type&... v) const override {
        if constexpr (std::is_void_v<R>) {
            fn(demo_pass_as<P>(v)...);
            return 0;
        } else {
            return static_cast<int>(fn(demo_pass_as<P>(v)...));
        }
    }
};

// demo_operator_N: the operator over N descriptors.
template <class... D>
    requires(sizeof...(D) == 0)
using demo_operator_0 = demo_operator_n<D...>;
#define DEMO_OPERATOR_ALIAS(n)                                                                                         \
    template <class... D>                                                                                              \
        requires(sizeof...(D) == n)                                                                                    \
    using demo_operator_##n = demo_operator_n<D...>;
DEMO_OPERATOR_ALIAS(1)
DEMO_OPERATOR_ALIAS(2)
DEMO_OPERATOR_ALIAS(3)
DEMO_OPERATOR_ALIAS(4)
DEMO_OPERATOR_ALIAS(5)
DEMO_OPERATOR_ALIAS(6)
DEMO_OPERATOR_ALIAS(7)
DEMO_OPERATOR_ALIAS(8)
DEMO_OPERATOR_ALIAS(10)
DEMO_OPERATOR_ALIAS(11)
DEMO_OPERATOR_ALIAS(12)
DEMO_OPERATOR_ALIAS(13)
DEMO_OPERATOR_ALIAS(14)
DEMO_OPERATOR_ALIAS(15)
DEMO_OPERATOR_ALIAS(21)
#undef DEMO_OPERATOR_ALIAS

// Registration: builds the operator, enters it into the command table under
// name and returns it. Operators live for the whole process.
template <class R, class... P, class... D>
    requires(sizeof...(P) == sizeof...(D) && (demo_descriptor<D> && ...))
demo_operator* demo_export_api(const char* name, R (*fn)(P...), const char* help, const D&... d) {
    auto* op = new demo_bound_operator<R (*)(P...), D...>(fn, help, d...);
    demo_exec::instance().add_cmd(name, *op);
    return op;
}

template <class R>
demo_operator* demo_export_api0(const char* name, R (*fn)(), const char* help) {
    return demo_export_api(name, fn, help);
}
#define DEMO_EXPORT_API_N(n)                                                                                           \
    template <class R, class... P, class... D>                                                                         \
        requires(sizeof...(D) == n)                                                                                    \
    demo_operator* demo_export_api##n(const char* name, R (*fn)(P...), const char* help, const D&... d) {              \
        return demo_export_api(name, fn, help, d...);                                                                  \
    }
DEMO_EXPORT_API_N(1)
DEMO_EXPORT_API_N(2)
DEMO_EXPORT_API_N(3)
DEMO_EXPORT_API_N(4)
DEMO_EXPORT_API_N(5)
DEMO_EXPORT_API_N(6)
DEMO_EXPORT_API_N(7)
DEMO_EXPORT_API_N(8)
DEMO_EXPORT_API_N(10)
DEMO_EXPORT_API_N(11)
DEMO_EXPORT_API_N(12)
DEMO_EXPORT_API_N(13)
DEMO_EXPORT_API_N(14)
DEMO_EXPORT_API_N(15)
DEMO_EXPORT_API_N(21)
#undef DEMO_EXPORT_API_N

} // namespace demo_symbols

#endif // DEMO_OPERATOR_H
