#include "pvpack/command_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pvpack {

int Usage(const std::string& problem) {
    std::fprintf(stderr, "pvpack: %s\n(pvpack --help tells how to use it)\n", problem.c_str());
    return kStatusUnusable;
}

int Failure(int status, const std::string& message) {
    std::fprintf(stderr, "pvpack: %s\n", message.c_str());
    return status;
}

OptionParser::OptionParser(std::string command, std::string* operand, std::string tooMany)
    : command_(std::move(command)), operand_(operand), tooMany_(std::move(tooMany)) {}

OptionParser& OptionParser::Flag(const std::string& name, bool* flag, bool value) {
    Option option;
    option.name = name;
    option.flag = flag;
    option.flagValue = value;
    options_.push_back(std::move(option));
    return *this;
}

OptionParser& OptionParser::Value(const std::string& name, std::string* value, Missing missing) {
    return Value(
        name,
        [value](const std::string& text) {
            *value = text;
            return true;
        },
        "", missing);
}

OptionParser& OptionParser::Value(const std::string& name, Take take, std::string refused,
                                  Missing missing) {
    Option option;
    option.name = name;
    option.take = std::move(take);
    option.refused = std::move(refused);
    option.missing = missing;
    options_.push_back(std::move(option));
    return *this;
}

OptionParser& OptionParser::Repeated(const std::string& name, std::vector<std::string>* values) {
    return Value(
        name,
        [values](const std::string& text) {
            values->push_back(text);
            return true;
        },
        "");
}

OptionParser& OptionParser::Rest(std::vector<std::string>* rest) {
    rest_ = rest;
    return *this;
}

const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    const auto found = std::find_if(options_.begin(), options_.end(),
                                    [&](const Option& option) { return option.name == name; });
    return found == options_.end() ? nullptr : &*found;
}

std::string OptionParser::Problem(const std::vector<std::string>& args) const {
    // Where a missing value is told as an unknown option, the message names both causes.
    const bool valuesGoUnknown =
        std::any_of(options_.begin(), options_.end(), [](const Option& option) {
            return option.flag == nullptr && option.missing == Missing::Unknown;
        });
    const std::string unknown =
        command_ + (valuesGoUnknown ? ": unknown option or missing value: " : ": unknown option ");
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (rest_ != nullptr && arg == "--") {
            rest_->assign(args.begin() + static_cast<long>(i) + 1, args.end());
            return "";
        }
        if (const Option* option = Find(arg)) {
            if (option->flag != nullptr) {
                *option->flag = option->flagValue;
                continue;
            }
            const bool hasValue =
                i + 1 < args.size() && !(option->missing == Missing::Needed && args[i + 1].empty());
            if (!hasValue) {
                switch (option->missing) {
                case Missing::Unknown:
                    return unknown + arg;
                case Missing::Refused:
                    return command_ + ": " + option->refused;
                case Missing::Needed:
                    return command_ + ": " + arg + " needs a value";
                }
            }
            if (!option->take(args[++i]))
                return command_ + ": " + option->refused;
        } else if (!arg.empty() && arg[0] == '-') {
            return unknown + arg;
        } else if (operand_->empty()) {
            *operand_ = arg;
        } else {
            return command_ + ": " + tooMany_;
        }
    }
    return "";
}

int OptionParser::Parse(const std::vector<std::string>& args) const {
    const std::string problem = Problem(args);
    return problem.empty() ? kStatusOk : Usage(problem);
}

} // namespace pvpack
