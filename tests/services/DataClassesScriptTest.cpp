// The framework's data classes as scripts use them: a data set shown in a string grid through a
// binding source and a grid link made with Create(AOwner), the data set's FieldValues and the
// fields' framework members, and the streams' Seek, CopyFrom, LoadFromStream and SaveToStream.

#include "LegacyScriptHost.h"

namespace {

class DataClassesScript : public LegacyScriptHost {};

TEST_F(DataClassesScript, AGridLinkedThroughABindSourceShowsTheRows)
{
    // Each Emit adds one entry to the returned list. GetCellValue takes the column first, then the
    // row: (1, 1) is the second record's Adet, 5, and (0, 2) is the appended record's Ad, Kiraz.
    // The append happens after linking, so the third row can only arrive through the live link.
    const QStringList out = Run(QStringLiteral(R"(var F, G, Q, BS, L, DS, BL, Names;
begin
  F := TForm.Create(nil);
  G := F.AddNewStringGrid(F, 'G1');
  Q := VandrelDataSetFromJSON('[{"Ad":"Elma","Adet":3},{"Ad":"Armut","Adet":5}]');
  BS := TBindSourceDB.Create(F);
  BS.DataSet := Q;
  L := TLinkGridToDataSource.Create(F);
  L.DataSource := BS;
  L.GridControl := G;
  Emit(IntToStr(G.RowCount) + ' ' + IntToStr(G.ColumnCount) + ' ' + G.Columns(0).Header + ' ' + G.Columns(1).Header);
  Emit(G.GetCellValue(0, 0) + ' ' + G.GetCellValue(1, 1));
  Q.Append;
  Q.FieldByName('Ad').AsString := 'Kiraz';
  Q.FieldByName('Adet').AsVariant := 9;
  Q.Post;
  Emit(IntToStr(G.RowCount) + ' ' + G.GetCellValue(0, 2) + ' ' + G.GetCellValue(1, 2));
  Q.First;
  Q.Edit;
  Q.FieldValues['Ad'] := 'Ayva';
  Q.Post;
  Emit(G.GetCellValue(0, 0) + ' ' + VarToStr(Q['Adet']) + ' ' + IntToStr(Q.FieldByName('Adet').FieldNo) + ' ' + Q.FieldByName('Ad').DisplayName);
  Names := TStringList.Create;
  Q.GetFieldNames(Names);
  Emit(Names.CommaText);
  Names.Free;
  DS := TDataSource.Create(F);
  DS.DataSet := Q;
  Emit(DS.DataSet.RecordCount);
  BL := TBindingsList.Create(F);
  Emit(Assigned(BL));
  L.Active := False;
  Q.Delete;
  Emit(IntToStr(Q.RecordCount) + ' ' + IntToStr(G.RowCount));
  L.Active := True;
  Emit(IntToStr(G.RowCount) + ' ' + IntToStr(G.ColumnCount));
  try Q.FieldValues['Yok'] := 1; except Emit(LastExceptionMessage); end;
  Q.Free;
  Emit(IntToStr(G.RowCount) + ' ' + IntToStr(G.ColumnCount));
  F.Free;
end.)"));
    // FieldNo counts from one, which makes Adet 2. Deleting while the link is inactive gives "2
    // 3": two records, but a grid still showing three rows. Activating the link again reloads it
    // to "2 2", and freeing the data set empties the grid to "0 0".
    const QStringList expected = {
        "2 2 Ad Adet",
        "Elma 5",
        "3 Kiraz 9",
        "Ayva 3 2 Ad",
        "Ad,Adet",
        "3",
        "True",
        "2 3",
        "2 2",
        "Field 'Yok' not found",
        "0 0",
    };
    EXPECT_EQ(out, expected) << out.join('\n').toStdString();
}

TEST_F(DataClassesScript, StreamsSeekAndCopy)
{
    // The canvas JSON has no fixed length, so sizes are compared with M.Size instead of numbers.
    // CopyFrom with a count of 0 copies the whole source. The seek origins are 0 for the start, 1
    // for the current position and 2 for the end: from Size - 2, one step forward gives Size - 1,
    // and seeking to -5 from the start stops at 0.
    const QStringList out = Run(QStringLiteral(R"(var F, C, M, N;
begin
  F := TForm.Create(nil);
  C := F.NewCanvas;
  M := TMemoryStream.Create;
  C.SaveToJSONStream(M);
  N := TMemoryStream.Create;
  Emit(N.CopyFrom(M, 0) = M.Size);
  Emit(N.Size = M.Size);
  Emit(N.Seek(-2, 2) = N.Size - 2);
  Emit(N.Seek(1, 1) = N.Size - 1);
  Emit(N.Seek(-5, 0));
  N.Clear;
  Emit(N.Size);
  M.SaveToStream(N);
  M.SaveToStream(N);
  Emit(N.Size = 2 * M.Size);
  N.LoadFromStream(M);
  Emit(IntToStr(N.Position) + ' ' + IntToStr(N.Size - M.Size));
  M.Position := M.Size - 3;
  try N.CopyFrom(M, 10); except Emit(LastExceptionMessage); end;
  try N.Seek(0, 7); except Emit(LastExceptionMessage); end;
  try N.CopyFrom(nil, 0); except Emit(LastExceptionMessage); end;
  M.Free;
  N.Free;
  F.Free;
end.)"));
    // Saving twice appends, hence the doubled size, whereas LoadFromStream replaces the content
    // and leaves the position at 0. The read error comes from asking for 10 bytes with 3 left.
    const QStringList expected = {"True", "True", "True", "True", "0", "0", "True", "0 0",
                                  "Stream read error", "Invalid seek origin 7", "A source stream is required"};
    EXPECT_EQ(out, expected) << out.join('\n').toStdString();
}

} // namespace
