#ifndef GLIDEPATH_APP_TRANSFER_APP_H
#define GLIDEPATH_APP_TRANSFER_APP_H

#include <wx/app.h>

class TransferApp : public wxApp {
 public:
  bool OnInit() override;
};

wxDECLARE_APP(TransferApp);

#endif
