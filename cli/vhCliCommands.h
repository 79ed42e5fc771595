#pragma once
// The commands of varnholt-cli. Each works through the same store functions as the
// desktop program; results go to standard output as JSON (one object per line for
// lists), messages to standard error.
class CvhCliArgs;
class CvhCliInput;

class CvhCliCommands {
public:
    CvhCliCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);
    // Runs the parsed command; raises CvhCliError, or the store's exceptions, when it fails.
    void Run();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
