#include "System.Classes.h"
#include "System.Classes.Streams.h"
#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"

#include <gtest/gtest.h>

TEST(StringList, TextSplitsAtEveryLineBreakKind)
{
    TStringList l;
    l.SetText("a\r\nb\nc\r");
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0], "a");
    EXPECT_EQ(l[1], "b");
    EXPECT_EQ(l[2], "c");
    EXPECT_EQ(l.GetText(), "a\nb\nc\n");

    l.SetText("x\n\ny");
    EXPECT_EQ(l.Count(), 3);
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    l.SetText("\n");
    EXPECT_EQ(l.Count(), 1);
}

TEST(StringList, CommaTextRoundTrip)
{
    TStringList l;
    l.Add("plain");
    l.Add("with space");
    l.Add("quote\"inside");
    l.Add("comma,inside");
    l.Add("");
    const QString text = l.GetCommaText();
    EXPECT_EQ(text, "plain,\"with space\",\"quote\"\"inside\",\"comma,inside\",");

    TStringList back;
    back.SetCommaText(text);
    ASSERT_EQ(back.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back[i], l[i]);

    // A lone empty item is written quoted so that it survives the trip.
    TStringList one;
    one.Add("");
    EXPECT_EQ(one.GetCommaText(), "\"\"");
    back.SetCommaText(one.GetCommaText());
    EXPECT_EQ(back.Count(), 1);
}

TEST(StringList, CommaTextParsing)
{
    struct Case { QString text; QStringList items; };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},             // blanks separate when not strict
        {" a , b ", {"a", "b"}},
        {"a,", {"a", ""}},
        {"\"x y\",z", {"x y", "z"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        TStringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(l.ToStringList(), c.items) << c.text.toStdString();
    }
}

TEST(StringList, SortedDuplicatesAndIndexOf)
{
    TStringList l;
    l.SetSorted(true);
    l.Add("b");
    l.Add("A");
    l.Add("c");
    EXPECT_EQ(l.ToStringList(), QStringList({"A", "b", "c"}));
    EXPECT_EQ(l.Add("B"), 1); // dupIgnore: the existing index, nothing added
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.IndexOf("C"), 2);
    EXPECT_EQ(l.IndexOf("d"), -1);
    l.Duplicates = TDuplicates::dupError;
    EXPECT_THROW(l.Add("a"), EStringListError);
    l.Duplicates = TDuplicates::dupAccept;
    l.Add("a");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_THROW(l.Insert(0, "z"), EStringListError);
    EXPECT_THROW(l.Get(9), EListError);
}

TEST(StringList, NamesValuesAndObjects)
{
    TStringList l;
    l.Add("Host=example");
    l.Add("Port=80");
    l.Add("novalue");
    EXPECT_EQ(l.Values("port"), "80");
    EXPECT_EQ(l.Names(0), "Host");
    EXPECT_EQ(l.Names(2), "");
    l.SetValue("Port", "8080");
    EXPECT_EQ(l[1], "Port=8080");
    l.SetValue("New", "1");
    EXPECT_EQ(l.Count(), 4);
    l.SetValue("Host", "");
    EXPECT_EQ(l.IndexOfName("Host"), -1);

    TStringList owner(true);
    auto *o = new TStringList;
    owner.AddObject("x", o);
    EXPECT_EQ(owner.Objects(0), o);
    EXPECT_TRUE(TLiveObjects::Contains(o));
    owner.Delete(0);
    EXPECT_FALSE(TLiveObjects::Contains(o));
}

// The framework's name=value members beyond Values: AddPair, KeyNames, ValueFromIndex written.
TEST(StringList, PairsKeyNamesAndValueFromIndexWrites)
{
    TStringList l;
    EXPECT_EQ(l.AddPair("a", "1")->AddPair("b", "2"), &l);
    l.Add("plain");
    EXPECT_EQ(l.GetText(), "a=1\nb=2\nplain\n");
    EXPECT_EQ(l.GetKeyName(0), "a");
    EXPECT_EQ(l.GetKeyName(2), "plain"); // no separator: the whole line
    EXPECT_EQ(l.GetName(2), "");
    l.SetValueFromIndex(1, "two");
    EXPECT_EQ(l[1], "b=two");
    EXPECT_THROW(l.SetValueFromIndex(3, ""), EStringListError); // past the end: the list's error
    EXPECT_THROW(l.SetValueFromIndex(3, "x"), EStringListError);
    EXPECT_THROW(l.ValueFromIndex(3), EStringListError);
    EXPECT_EQ(l.ValueFromIndex(-1), QString()); // before the list: the framework's empty answer
    l.SetValueFromIndex(-1, ""); // nothing to delete
    EXPECT_EQ(l.Count(), 3);
    l.SetValueFromIndex(-1, "new"); // no line: one is added with an empty name
    EXPECT_EQ(l[3], "=new");
    l.SetValueFromIndex(0, ""); // an empty value deletes the line
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0], "b=two");
    l.SetNameValueSeparatorText(":");
    l.AddPair("k", "v");
    EXPECT_EQ(l.GetValue("k"), "v");
    EXPECT_THROW(l.SetNameValueSeparatorText(""), EConvertError);
    EXPECT_EQ(l.GetNameValueSeparatorText(), ":");
}

TEST(StringList, TrailingLineBreakEqualsAndDuplicatesOrdinal)
{
    TStringList l;
    l.SetCommaText("a,b");
    l.LineBreak = "; ";
    EXPECT_EQ(l.GetText(), "a; b; ");
    l.TrailingLineBreak = false;
    EXPECT_EQ(l.GetText(), "a; b");

    TStringList other;
    other.Assign(l);
    EXPECT_TRUE(other.Equals(&l));
    other.Put(1, "B");
    EXPECT_FALSE(other.Equals(&l));
    EXPECT_FALSE(l.Equals(nullptr));

    l.SetDuplicatesOrdinal(2);
    EXPECT_EQ(l.Duplicates, TDuplicates::dupError);
    EXPECT_THROW(l.SetDuplicatesOrdinal(3), EConvertError);
    EXPECT_THROW(l.SetDuplicatesOrdinal(-1), EConvertError);
    EXPECT_EQ(l.GetDuplicatesOrdinal(), 2);
}

TEST(StringList, StreamsRoundTripFromThePosition)
{
    TStringList l;
    l.SetCommaText(QString::fromUtf8("ä,b"));
    TMemoryStream stream;
    stream.Write("xx", 2);
    l.SaveToStream(&stream);
    EXPECT_EQ(stream.Data(), QByteArray("xx") + QString::fromUtf8("ä\nb\n").toUtf8());
    stream.SetPosition(2);
    TStringList back;
    back.LoadFromStream(&stream);
    EXPECT_TRUE(back.Equals(&l));

    // A byte-order mark names the encoding and is not part of the first line.
    TMemoryStream utf16;
    const QByteArray bom = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u"q\nr"), 6);
    utf16.Write(bom.constData(), bom.size());
    utf16.SetPosition(0);
    back.LoadFromStream(&utf16);
    EXPECT_EQ(back.GetCommaText(), "q,r");
    EXPECT_THROW(back.LoadFromStream(nullptr), EStreamError);
    EXPECT_THROW(back.SaveToStream(nullptr), EStreamError);
}

// Owning lists free what they hold once: an object on two lines, a list holding itself, and two
// lists holding each other (freeing one frees the other, which does not free the first again).
TEST(StringList, OwningListsFreeEachObjectOnce)
{
    auto *first = new TStringList(true);
    auto *second = new TStringList(true);
    auto *shared = new TStringList;
    first->AddObject("itself", first);
    first->AddObject("shared", shared);
    first->AddObject("shared again", shared);
    first->AddObject("second", second);
    second->AddObject("first", first);
    first->Delete(1);
    EXPECT_TRUE(TLiveObjects::Contains(shared)); // still on another line
    delete first; // as a plain delete (an owner's unique_ptr) does, not only through Free
    EXPECT_FALSE(TLiveObjects::Contains(shared));
    EXPECT_FALSE(TLiveObjects::Contains(second));
}

// A list keeps the object it was given, not its address: once the object is gone its lines read
// nil, and neither Delete nor Clear frees a later object made at that address.
TEST(StringList, ALaterObjectAtAFreedObjectsAddressIsNeverTakenForIt)
{
    alignas(TStringList) unsigned char place[sizeof(TStringList)];
    auto *first = new (place) TStringList;
    TStringList owner(true);
    owner.AddObject("first", first);
    owner.AddObject("first again", first);
    const TObjectRef<TStringList> reference(first);
    first->~TStringList();
    auto *later = new (place) TStringList; // the same address, another object
    EXPECT_EQ(owner.GetObject(0), nullptr);
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(owner.IndexOfObject(later), -1);
    owner.Delete(0);
    owner.Clear(); // freeing it would free the stack
    EXPECT_TRUE(TLiveObjects::Contains(later));
    EXPECT_EQ(TObjectRef<TStringList>(later).Get(), later);
    later->~TStringList();
}

// An owning list frees only what a script may free: what its maker holds, a component its owner
// frees and what a layer above keeps stay; the list lets go of them.
TEST(StringList, AnOwningListFreesOnlyWhatAScriptMayFree)
{
    struct TKeeper final : IObjectKeeper {
        const TObject *Kept = nullptr;
        bool Keeps(const TObject *object, bool) override { return object == Kept; }
    } keeper;
    TComponent owner;
    auto *component = new TComponent(&owner);
    const std::unique_ptr<TStringList> held = MakeHeld<TStringList>();
    const auto kept = std::make_unique<TStringList>();
    keeper.Kept = kept.get();
    AddObjectKeeper(&keeper);
    auto *plain = new TStringList;
    auto *list = new TStringList(true);
    for (TObject *object : std::initializer_list<TObject *>{component, held.get(), kept.get(), plain})
        list->AddObject("x", object);
    TObject::Free(list);
    RemoveObjectKeeper(&keeper);
    EXPECT_FALSE(TLiveObjects::Contains(plain));
    EXPECT_EQ(owner.ComponentCount(), 1);
    held->Add("still held");
    kept->Add("still kept");
}
