#pragma once
// A small owner of one open netCDF dataset (the C library of Unidata): the file is closed when
// the owner goes out of scope, and every failing library call throws NetcdfError with the
// library's own reason and what was being done.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

class NetcdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NetcdfFile {
public:
    // A new NetCDF-4 dataset held in memory (name only names it in messages); it starts in
    // define mode. close_to_memory gives its bytes.
    static NetcdfFile create_in_memory(const std::string& name);
    // An existing file, for reading.
    static NetcdfFile open(const std::string& path);

    NetcdfFile(NetcdfFile&& other) noexcept;
    NetcdfFile& operator=(NetcdfFile&&) = delete;
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;
    ~NetcdfFile();

    // Definitions (define mode). A variable of the global attributes is kGlobal.
    static constexpr int kGlobal = -1;
    int define_dimension(const std::string& name, std::size_t length);
    int define_double(const std::string& name, const std::vector<int>& dimensions);
    int define_int(const std::string& name, const std::vector<int>& dimensions);
    // Compresses a variable (zlib level 4, byte shuffle); only worth it for the large fields.
    void compress(int var);
    void put_attribute(int var, const std::string& name, const std::string& text);
    void put_attribute(int var, const std::string& name, double value);
    void put_attribute(int var, const std::string& name, int value);
    void put_attribute(int var, const std::string& name, const std::vector<double>& values);
    // Leaves define mode; the data can be written after this.
    void end_definitions();

    // Writes a whole variable; the count must match its shape.
    void put(int var, const std::vector<double>& values);
    void put(int var, const std::vector<int>& values);

    // Reading.
    int variable(const std::string& name) const;
    std::vector<std::string> dimension_names(int var) const;
    std::vector<double> get_doubles(int var) const;
    std::string text_attribute(int var, const std::string& name) const;
    std::vector<double> double_attribute(int var, const std::string& name) const;
    bool has_attribute(int var, const std::string& name) const;

    // Closes a dataset made by create_in_memory and returns the bytes of its file; the
    // destructor closes silently.
    std::string close_to_memory();

private:
    explicit NetcdfFile(int id, std::string path) : id_(id), path_(std::move(path)) {}
    void check(int status, const std::string& what) const;
    std::size_t element_count(int var) const;

    int id_ = -1;
    std::string path_;
};
