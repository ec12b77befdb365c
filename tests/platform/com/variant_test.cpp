/*
 * Checks how Variant converts sample values to a 16-bit integer, a string and a bool, with an
 * HRESULT expected wherever a conversion fails. Separate tests cover omitted values, by-reference
 * Variants that write through to a caller's variable, BSTR allocation, and arrays of 32-bit
 * integers.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(Variant, ConversionsFollowTheAutomationRules) {
  struct Case {
    Variant value;
    // Each expected field holds either the converted value or the HRESULT the conversion must
    // return.
    std::expected<std::int16_t, HRESULT> as_short;
    std::expected<std::string, HRESULT> as_string;
    std::expected<bool, HRESULT> as_bool;
  };
  std::int32_t big = 70000;
  // The Ref row reads through to big, so like the direct Int32 row it overflows the int16 range of
  // -32768..32767. true gives -1 and "True". 2.5 gives 2 and 3.5 gives 4, so halves go to the even
  // neighbour. " 42 " parses as 42 while its string form keeps the spaces. "99999" overflows int16
  // yet is still true as a bool.
  const Case cases[] = {
      {Variant(), 0, std::string(""), false},
      {Variant::MakeNull(), std::unexpected(DISP_E_TYPEMISMATCH), std::unexpected(DISP_E_TYPEMISMATCH),
       std::unexpected(DISP_E_TYPEMISMATCH)},
      {Variant(std::int16_t{-5}), -5, std::string("-5"), true},
      {Variant(std::int32_t{70000}), std::unexpected(DISP_E_OVERFLOW), std::string("70000"), true},
      {Variant::Ref(&big), std::unexpected(DISP_E_OVERFLOW), std::string("70000"), true},
      {Variant(true), -1, std::string("True"), true},
      {Variant(false), 0, std::string("False"), false},
      {Variant(2.5), 2, std::string("2.5"), true},
      {Variant(3.5), 4, std::string("3.5"), true},
      {Variant(" 42 "), 42, std::string(" 42 "), true},
      {Variant("true"), -1, std::string("true"), true},
      {Variant("12ab"), std::unexpected(DISP_E_TYPEMISMATCH), std::string("12ab"),
       std::unexpected(DISP_E_TYPEMISMATCH)},
      {Variant("99999"), std::unexpected(DISP_E_OVERFLOW), std::string("99999"), true},
  };
  for (const Case& c : cases) {
    // Labels any failure with the Variant's description, since one loop covers every row.
    SCOPED_TRACE(c.value.Describe());
    EXPECT_EQ(c.value.ToShort(), c.as_short);
    EXPECT_EQ(c.value.ToString(), c.as_string);
    EXPECT_EQ(c.value.ToBool(), c.as_bool);
  }
}

TEST(Variant, OmittedArgumentsAndReferences) {
  EXPECT_TRUE(Variant().IsOmitted());
  EXPECT_TRUE(Variant::MakeMissing().IsOmitted());
  EXPECT_EQ(Variant::MakeMissing().vt(), VT_ERROR);
  EXPECT_FALSE(Variant::MakeNull().IsOmitted());
  EXPECT_FALSE(Variant(std::int16_t{0}).IsOmitted());

  std::string reply;
  Variant by_ref = Variant::Ref(&reply);
  EXPECT_EQ(by_ref.vt(), VT_BSTR | VT_BYREF);
  // Assign coerces into the referenced type, so the Int32 17 lands in the std::string as "17".
  EXPECT_EQ(by_ref.Assign(Variant(std::int32_t{17})), S_OK);
  EXPECT_EQ(reply, "17");
  bool broadcast = true;
  Variant flag = Variant::Ref(&broadcast);
  EXPECT_EQ(flag.Assign(Variant("False")), S_OK);
  EXPECT_FALSE(broadcast);
  std::int16_t id = 0;
  Variant number = Variant::Ref(&id);
  // A failed coercion reports DISP_E_TYPEMISMATCH, and a later valid assign of -3 still succeeds.
  EXPECT_EQ(number.Assign(Variant("x")), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(number.Assign(Variant(std::int32_t{-3})), S_OK);
  EXPECT_EQ(id, -3);
  // Value() reads through the reference, giving a plain Int16 Variant.
  EXPECT_EQ(number.Value(), Variant(std::int16_t{-3}));

  BSTR s = SysAllocString("hello");
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_STREQ(s, "hello");
  SysFreeString(s);
  // Freeing nullptr is accepted.
  SysFreeString(nullptr);
}

TEST(Variant, IntegerArrays) {
  const Variant slots(std::vector<std::int32_t>{5, -6});
  EXPECT_EQ(slots.vt(), VT_ARRAY | VT_I4);
  EXPECT_EQ(slots.Describe(), "VT_ARRAY|VT_I4:{5,-6}");
  EXPECT_EQ(slots.ToLongArray(), (std::vector<std::int32_t>{5, -6}));
  // An array is no single number or text.
  EXPECT_EQ(slots.ToLong(), std::unexpected(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(slots.ToString(), std::unexpected(DISP_E_TYPEMISMATCH));
  EXPECT_TRUE(slots == Variant(std::vector<std::int32_t>{5, -6}));
  EXPECT_FALSE(slots == Variant(std::vector<std::int32_t>{5}));
  // A single number is an array of one; a text is not an array.
  EXPECT_EQ(Variant(std::int16_t{9}).ToLongArray(), std::vector<std::int32_t>{9});
  // The text "5,6" is not split into elements.
  EXPECT_EQ(Variant("5,6").ToLongArray(), std::unexpected(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(Variant().ToLongArray(), std::unexpected(DISP_E_TYPEMISMATCH));
}

}  // namespace
