#FORM TMainForm
ShowMessage(1)
