// An ordered list of strings with the few VCL TStringList operations in use.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const;
    std::string& operator[](int index);
    int Add(std::string text)
    {
        items_.push_back(std::move(text));
        return Count() - 1;
    }
    void Insert(int index, std::string text);
    void Delete(int index);
    void Clear() { items_.clear(); }
    int IndexOf(const std::string& text) const;  // case-insensitive, -1 when absent

    // "name=value" lines.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(const std::string& name) const;  // name matched without case
    void SetValue(const std::string& name, const std::string& value);

    // Lines joined with "\n"; SetText splits at LF, CR LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::string> items_;
};

}  // namespace tessaro
