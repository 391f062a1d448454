' The application's title is the project's name (here the file's, without its extension) until
' the script sets one.
Dim Title
Title = Application.Title
ShowMessage(Title)
Application.Title = "Orders"
ShowMessage(Application.Title)
