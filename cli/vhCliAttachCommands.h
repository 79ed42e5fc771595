#pragma once
// The commands on attachments: attach, attachments, get-attachment and detach. They call
// the same store verbs as the attachment page, so the size limit holds here too.
class CvhCliArgs;
class CvhCliInput;

class CvhCliAttachCommands {
public:
    CvhCliAttachCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void Attach();
    void Attachments();
    void GetAttachment();
    void Detach();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
