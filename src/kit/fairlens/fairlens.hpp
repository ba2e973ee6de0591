// The kit's class-wide utilities for the inspector drawers: the editor skin switch, the theme colours, the
// lookups over a field's annotation records and the method call by name.
#pragma once

#include <iostream>
#include <ostream>
#include <string_view>
#include <typeinfo>

#include "kit/fairlens/fairlens_enums.hpp"
#include "kit/fairlens/reflection.hpp"

namespace Quillmark::Kit::Fairlens::Core {

class Fairlens {
 public:
  Fairlens() = delete;

  class Globals {
   public:
    Globals() = delete;
    // The editor's dark skin (true) or light one; every theme colour follows it when asked for.
    static inline bool isProSkin = true;
  };

  class Consts {
   public:
    Consts() = delete;
    static constexpr std::string_view version = "1.0";
    static constexpr std::string_view pluginName = "Fairlens";
  };

  class Styles {
   public:
    Styles() = delete;
    static constexpr Rgba proSkinBackGroundColor = Rgba::FromBytes(150, 150, 150, 255);
    static constexpr Rgba notProSkinBackGroundColor = Rgba::FromBytes(200, 200, 200, 255);
  };

  class Colors {
   public:
    Colors() = delete;
    // White for a value outside the enumeration.
    static Rgba ConvertToVantorEngineColor(FairlensEnums::Color c);
    static Rgba GetBackgroundColorAccordingToVantorTheme();
    static Rgba GetForeGroundColorAccordingToVantorTheme();
    static Rgba GetColorAccordingToVantorThemeForError();
  };

  // Lookups by exact run-time type: a record of a class derived from an annotation is not that annotation.
  class Attributes {
   public:
    Attributes() = delete;
    static bool DoAttributesContainFairlensAttrbiute(const AttributeList& fieldAttributes);
    static bool IsAttributeAPlainlensAttribute(const Attribute& attr);
    // The first record of exactly `type`, or nullptr.
    static const Attribute* ReturnAttributeFromAttributes(const AttributeList& attributes,
                                                          const std::type_info& type);
    static bool DoAttributesContainUsingHideInInspector(const AttributeList& fieldAttributes);
    static bool DoAttributesContainThisAttributeType(const AttributeList& attributes,
                                                     const std::type_info& typeOfAttribute);
  };

  class CallMethods {
   public:
    CallMethods() = delete;
    // The host's log, where a missing method is reported.
    static inline std::ostream* log = &std::cerr;

    // Calls the method registered under `methodName` for the run-time type of `target`, dropping any result;
    // a missing one is only reported, on one log line.
    template <class T>
    static void InvokeMethod(T& target, std::string_view methodName) {
      if constexpr (std::is_polymorphic_v<T>)
        InvokeMethod(dynamic_cast<void*>(&target), typeid(target), methodName);
      else
        InvokeMethod(static_cast<void*>(&target), typeid(T), methodName);
    }
    static void InvokeMethod(void* target, const std::type_info& type, std::string_view methodName);
  };

  class Properties {
   public:
    Properties() = delete;
  };
};

}  // namespace Quillmark::Kit::Fairlens::Core
