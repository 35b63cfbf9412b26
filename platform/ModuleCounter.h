// Start-up bookkeeping of one module: its initialization runs on the first Enter, its
// finalization on the Leave that balances the last Enter.
#pragma once

namespace casewright {

class ModuleCounter {
public:
    bool Enter() { return count_++ == 0; }
    bool Leave() { return count_ > 0 && --count_ == 0; }
    int Count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace casewright
