// A keyring in memory for tests: it holds `text` when not empty, and can be told not to answer or
// not to keep what it is given.
#pragma once
#include <string>

#include "engine/platform/installation_secret.h"

namespace trephine::testing {

class MemoryKeyring : public SecretKeyring {
  public:
    std::string name() const override { return "the test keyring"; }
    Answer Lookup(std::string& out) override {
        ++lookups;
        if (!answers) return Answer::Unavailable;
        if (text.empty()) return Answer::Absent;
        out = text;
        return Answer::Found;
    }
    bool Store(const std::string& in) override {
        ++stores;
        if (!answers || !keeps) return false;
        text = in;
        return true;
    }

    bool answers = true;
    bool keeps = true;
    std::string text;
    int lookups = 0;
    int stores = 0;
};

}  // namespace trephine::testing
