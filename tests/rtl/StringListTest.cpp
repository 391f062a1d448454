#include "System.Classes.h"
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
